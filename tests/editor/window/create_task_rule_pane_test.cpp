// The editor's rule pane: four lines in whole lines, a long rule scrolls by lines, and the tooltip
// gives every rule whole.

#include "editor/window/create_task.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "gui/tooltip.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/gui/text_fit.h"

using namespace tomewick;

class CreateTaskRulePaneTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void rulesReadWhole_data() {
        QTest::addColumn<QString>("dirValue");
        QTest::addColumn<QString>("adText");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short rules fit") << QStringLiteral("chapter") << QString() << false;
        QTest::newRow("a link pattern wraps past the fourth line")
            << QStringLiteral("^/book/\\d+/\\d{3,6}_\\d+\\.html$|^/book/\\d+/vip/\\d{3,6}_\\d+\\.html$")
            << QStringLiteral("本站域名www.example.com请收藏") << true;
    }
    void rulesReadWhole() {
        QFETCH(QString, dirValue);
        QFETCH(QString, adText);
        QFETCH(bool, scrolls);
        gui::GuiFolder f;
        RuleSet r = test::demoRuleSet(test::demoBook("gbk"));
        r.DirModel = dirValue.startsWith('^') ? 4 : 3;
        r.DirAttrValue = dirValue.toStdString();
        r.CleanAd1 = adText.toStdString();
        // Nothing answers there: the load fails at once and the pane stays as the rules made it.
        createTask w(f.ctx, "http://127.0.0.1:9/book/index.html", nullptr);
        w.receiveRules(makeRuleList(r, "GBK", "同目录页"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isLoading(), 20000);
        f.prompter.clear();

        auto* pane = gui::control<QTextEdit>(w, "ctrl_txtRules");
        QScrollBar* bar = pane->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        QStringList cut = gui::cutLines(*pane);
        QVERIFY2(cut.isEmpty(), qPrintable("at rest: " + cut.join("; ")));
        const QPointF at = pane->viewport()->rect().center();
        QWheelEvent down(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->viewport(), &down);
        cut = gui::cutLines(*pane);
        QVERIFY2(cut.isEmpty(), qPrintable("scrolled: " + cut.join("; ")));

        // The tooltip: the four rules, one a line, each whole.
        auto* tip = pane->findChild<ToolTip*>();
        QVERIFY(tip);
        const QStringList lines = tip->text().split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QStringLiteral("目录页规则:")));
        QVERIFY2(lines[0].contains(dirValue), qPrintable(lines[0]));
        QVERIFY(lines[2].startsWith(QStringLiteral("章节页规则:")));
        // The pane cuts a long value; the tooltip is the pane's text with the values whole.
        QCOMPARE(pane->toPlainText().contains(QStringLiteral("…")), scrolls);
        QCOMPARE(tip->text() == pane->toPlainText(), !scrolls);
    }
};

QTEST_MAIN(CreateTaskRulePaneTest)
#include "create_task_rule_pane_test.moc"
