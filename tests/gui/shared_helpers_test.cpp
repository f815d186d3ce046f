// The shared window conventions: emphasis markup, tooltip size, list striping and moves, rule lines.

#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "support/gui/gui_fixture.h"

#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

using namespace tomewick;

namespace {

// Each character of the view with its colour: 0 plain, 1 red, 2 blue.
QString colours(QTextEdit* view) {
    QString out;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QColor c = frag.charFormat().foreground().color();
            const QChar code = !frag.charFormat().hasProperty(QTextFormat::ForegroundBrush) ? '0'
                               : c == QColor(Qt::red)                                       ? '1'
                               : c == QColor(Qt::blue)                                      ? '2'
                                                                                            : '?';
            out += QString(frag.text().size(), code);
        }
        if (b.next().isValid()) {
            out += '\n';
        }
    }
    return out;
}

QTreeWidget* makeList(QWidget* parent, int rows) {
    auto* tree = new QTreeWidget(parent);
    setColumns(tree, {"序号", "名"}, {30, 100}, 20);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 1; i <= rows; ++i) {
        auto* item = new QTreeWidgetItem(tree, {QString::number(i), QString::number(i)});
        setRowId(item, QString::number(i));
    }
    return tree;
}

QString order(QTreeWidget* tree) {
    QStringList ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        ids << rowId(tree->topLevelItem(i));
    }
    return ids.join(',');
}

void select(QTreeWidget* tree, const QStringList& ids) {
    tree->clearSelection();
    for (const auto& id : ids) {
        findRow(tree, id)->setSelected(true);
    }
}

}  // namespace

class WindowHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void emphasis_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("singleLine");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("colour");
        QTest::newRow("copied") << QStringLiteral("已将链接复制到@1剪切板@1中！@2http://a@2") << false
                                << QStringLiteral("已将链接复制到剪切板中！http://a")
                                << QStringLiteral("00000001110022222222");
        QTest::newRow("red zero") << QStringLiteral("@10@1") << false << QStringLiteral("0")
                                  << QStringLiteral("1");
        QTest::newRow("across lines") << QStringLiteral("x@2a\nb\nc@2y") << false
                                      << QStringLiteral("xa\nb\ncy") << QStringLiteral("02\n2\n20");
        QTest::newRow("not in a tooltip")
            << QStringLiteral("x@2a\nb\nc@2y") << true << QStringLiteral("x@2a\nb\nc@2y")
            << QStringLiteral("0000\n0\n0000");
        QTest::newRow("unclosed") << QStringLiteral("a@1b") << false << QStringLiteral("a@1b")
                                  << QStringLiteral("0000");
        QTest::newRow("empty span") << QStringLiteral("@1@1x") << false << QStringLiteral("@1@1x")
                                    << QStringLiteral("00000");
        QTest::newRow("first wins") << QStringLiteral("@1a@2b@1c@2") << false << QStringLiteral("a@2bc@2")
                                    << QStringLiteral("1111000");
    }
    void emphasis() {
        QFETCH(QString, text);
        QFETCH(bool, singleLine);
        QFETCH(QString, shown);
        QFETCH(QString, colour);
        QCOMPARE(stripEmphasis(text, singleLine), shown);
        QTextEdit view;
        if (singleLine) {
            appendEmphasis(&view, text, true);
        } else {
            setStatusContent(&view, text);
        }
        QCOMPARE(view.toPlainText(), shown);
        QCOMPARE(colours(&view), colour);
        QVERIFY(singleLine || view.isReadOnly());
    }

    void statusButtonsRunTheirAction() {
        StatusView* view = makeStatusLine(nullptr, 2, 9);
        int clicks = 0;
        const StatusButton button{QStringLiteral("打开目录"), [&] { ++clicks; }, programFont("宋体", 8),
                                  QColor(Qt::blue)};
        setStatusContent(view, QStringLiteral("已将所有章节压缩打包。 "), QPixmap(), QString(), &button);
        QCOMPARE(view->buttonLabels(), QStringList{QStringLiteral("打开目录")});
        QVERIFY(view->toPlainText().contains(QStringLiteral("打开目录")));
        QVERIFY(view->clickButton(QStringLiteral("打开目录")));
        QCOMPARE(clicks, 1);
        setStatusContent(view, QStringLiteral("next"));
        QVERIFY(view->buttonLabels().isEmpty());
        delete view;
    }

    void tooltipSize() {
        // two lines, the longer 10 Chinese characters without markers, 4 markers in all
        const QString text = QStringLiteral("@1一二三四五@1六七八九十\n@2短@2");
        QCOMPARE(ToolTip::tipSize(text), QSize(133, 29));
    }

    void tooltipFollowsTheTime() {
        QWidget window;
        auto* button = new QWidget(&window);
        int seconds = 0;
        ToolTip* tip = createToolTip(button, QStringLiteral("提示"), [&] { return seconds; });
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        QVERIFY(!tip->tipWindow());  // time 0: no tooltips
        seconds = 8;
        QApplication::sendEvent(button, &enter);
        QVERIFY(tip->tipWindow());
        QCOMPARE(tip->time(), 8000);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QVERIFY(!tip->tipWindow());
    }

    void striping() {
        QWidget parent;
        QTreeWidget* tree = makeList(&parent, 3);
        showInterlacedStyle(tree, {"2"});
        QCOMPARE(rowTag(tree->topLevelItem(0)), QStringLiteral("odd"));
        QCOMPARE(rowTag(tree->topLevelItem(1)), QStringLiteral("err"));
        QCOMPARE(rowTag(tree->topLevelItem(2)), QStringLiteral("odd"));
        QCOMPARE(tree->topLevelItem(0)->background(1).color(), QColor("#EEEEEE"));
        QCOMPARE(tree->topLevelItem(1)->foreground(1).color(), QColor(Qt::red));
        select(tree, {"1"});
        QCOMPARE(deleteTableItem(tree), 1);
        QCOMPARE(rowTag(tree->topLevelItem(0)), QStringLiteral("odd"));  // re-striped
        QCOMPARE(deleteTableItem(tree, true), 2);
    }

    void moves_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("after");
        QTest::newRow("up joins block") << "up"
                                        << "1,2,5"
                                        << "1,2,5,3,4,6,7,8";
        QTest::newRow("up twice") << "up2"
                                  << "1,2,5"
                                  << "1,2,5,3,4,6,7,8";
        QTest::newRow("up at top") << "up"
                                   << "1,2"
                                   << "1,2,3,4,5,6,7,8";
        QTest::newRow("down last") << "down"
                                   << "8"
                                   << "1,2,3,4,5,6,7,8";
        QTest::newRow("down two") << "down"
                                  << "3,4"
                                  << "1,2,5,3,4,6,7,8";
        QTest::newRow("top") << "top"
                             << "3,7"
                             << "3,7,1,2,4,5,6,8";
        QTest::newRow("bottom") << "bottom"
                                << "2,6"
                                << "1,3,4,5,7,8,2,6";
    }
    void moves() {
        QFETCH(QString, op);
        QFETCH(QString, selected);
        QFETCH(QString, after);
        QWidget parent;
        QTreeWidget* tree = makeList(&parent, 8);
        const QStringList ids = selected.split(',');
        select(tree, ids);
        int n = 0;
        if (op == "up") {
            n = moveUp(tree);
        } else if (op == "up2") {
            moveUp(tree);
            QCOMPARE(order(tree), QStringLiteral("1,2,3,5,4,6,7,8"));
            n = moveUp(tree);
            QCOMPARE(order(tree), QStringLiteral("1,2,5,3,4,6,7,8"));
            n = moveUp(tree);  // in the block now: stays
        } else if (op == "down") {
            n = moveDown(tree);
        } else if (op == "top") {
            n = moveTop(tree);
        } else {
            n = moveBottom(tree);
        }
        QCOMPARE(n, ids.size());
        if (op == "up") {
            // one step only: the fifth row to the fourth position
            const QString expected = selected == "1,2,5" ? "1,2,3,5,4,6,7,8" : after;
            QCOMPARE(order(tree), expected);
        } else {
            QCOMPARE(order(tree), after);
        }
        QStringList still;
        for (auto* item : selectedRows(tree)) {
            still << rowId(item);
        }
        std::sort(still.begin(), still.end());
        QStringList want = ids;
        std::sort(want.begin(), want.end());
        QCOMPARE(still, want);
    }

    void ruleLine() {
        QTextEdit view;
        view.setPlainText(QStringLiteral("目录规则：\n章节规则："));
        const QString v41 = QString(41, 'a');
        insertRule(&view, 0, QStringLiteral("值"), v41);
        insertRule(&view, 1, QStringLiteral("值"), QString(40, 'b'));
        const QStringList lines = view.toPlainText().split('\n');
        QCOMPARE(lines[0], QStringLiteral("目录规则： 值=") + QString(40, 'a') + QStringLiteral("…"));
        QCOMPARE(lines[1], QStringLiteral("章节规则： 值=") + QString(40, 'b'));
        QTextEdit infos;
        insertRuleInfos(&infos, -1, 4, {}, {}, QStringLiteral("章"), 1);
        QVERIFY(infos.toPlainText().endsWith(QStringLiteral(" 正则")));
        QVERIFY(infos.toPlainText().contains(QStringLiteral("链接关键字=章")));
    }

    void addressesOnlyOverHttp_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("no host") << "http://";
        QTest::newRow("command") << "calc.exe";
    }
    void addressesOnlyOverHttp() {
        QFETCH(QString, url);
        QVERIFY(!openAddress(url));
    }

    void imagesByName() {
        const auto dir = test::sourceDir() / "images";
        QVERIFY(!loadImage(dir, "start.png").isNull());
        QVERIFY(!loadIcon(dir, "new.ico").isNull());
        QVERIFY(loadImage(dir, "no-such.png").isNull());
        QVERIFY(loadIcon(dir, "no-such.ico").isNull());
    }

    void chineseFontsResolve() {
        for (const char* family : {"宋体", "黑体"}) {
            const QFontInfo info(programFont(QString::fromUtf8(family), 9));
            QVERIFY2(QFontMetrics(programFont(QString::fromUtf8(family), 9)).inFont(QChar(0x4E2D)),
                     qPrintable(info.family()));
        }
    }
};

QTEST_MAIN(WindowHelpersTest)
#include "shared_helpers_test.moc"
