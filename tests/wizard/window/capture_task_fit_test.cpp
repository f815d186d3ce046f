// What the wizard shows fits: no page wider than the window, no list entry cut where it is read, the
// text tools side by side without covering each other, the notes in whole lines however scrolled.

#include "wizard/window/capture_task.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "storage/preset_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/gui/text_fit.h"

using namespace tomewick;

namespace {

// Scrolls a text view as the mouse wheel does, `notches` towards the end.
void wheel(QTextEdit* view, int notches) {
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

}  // namespace

class CaptureTaskFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;
    std::unique_ptr<captureTask> w;

    QTabWidget* notebook() { return gui::control<QTabWidget>(*w, "ctrl_notebook"); }
    // Opens the page that holds `control` by its tab, as the user does.
    void openPageOf(QWidget* control) {
        for (int i = 0; i < notebook()->count(); ++i) {
            if (notebook()->widget(i)->isAncestorOf(control)) {
                QTest::mouseClick(notebook()->tabBar(), Qt::LeftButton, {},
                                  notebook()->tabBar()->tabRect(i).center());
                QCOMPARE(notebook()->currentIndex(), i);
                return;
            }
        }
        QFAIL("the control is on no page");
    }
    void showTools() {
        auto* tools = gui::control<QGroupBox>(*w, "ctrl_frameTools");
        openPageOf(tools);
        if (!tools->isVisible()) {
            QTest::mouseClick(gui::control<QPushButton>(*w, "ctrl_btnTools"), Qt::LeftButton);
        }
        QVERIFY(tools->isVisible());
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }

    // A preset with long rules opened for editing: every page is open from the start.
    void init() {
        f = std::make_unique<gui::GuiFolder>();
        RuleSet r = test::demoRuleSet(test::demoBook("gbk"));
        r.DirModel = 4;
        r.DirAttrValue = "^/book/\\d+/\\d{3,6}_\\d+\\.html$";
        r.CleanAd2 = "本站域名\\s*www\\.example\\.com\\s*请收藏";
        SiteRow site;
        site.name = "演示站";
        site.code = "GBK";
        site.url = "http://127.0.0.1:9/book/1234/index.html";
        site.domain = "http://127.0.0.1:9";
        auto id = insertWebSite(f->ctx.folder, site, r);
        QVERIFY(bool(id));
        w = std::make_unique<captureTask>(f->ctx, *id, nullptr);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }

    // A page wider than the window is cut at the right: frames lose their edge, the note its scroll bar.
    void everyPageFitsTheWindow() {
        for (int i = 0; i < notebook()->count(); ++i) {
            openPageOf(notebook()->widget(i));
            QWidget* page = notebook()->widget(i);
            QVERIFY2(page->minimumSizeHint().width() <= page->width(),
                     qPrintable(QStringLiteral("%1: needs %2, has %3")
                                    .arg(notebook()->tabText(i))
                                    .arg(page->minimumSizeHint().width())
                                    .arg(page->width())));
        }
    }

    void textToolsCoverNothing() {
        showTools();
        auto* tools = gui::control<QGroupBox>(*w, "ctrl_frameTools");
        QList<QWidget*> controls;
        for (QWidget* c : tools->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isVisible()) {
                controls << c;
            }
        }
        QVERIFY(controls.size() >= 11);
        const QStringList found = gui::overlaps(*tools, controls);
        QVERIFY2(found.isEmpty(), qPrintable(found.join("; ")));
    }

    void closedListsShowTheirEntriesWhole_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"ctrl_cbbEngine", "ctrl_cbbDirModel", "ctrl_cbbDirPageModel",
                                 "ctrl_cbbTextModel", "ctrl_cbbTextPageModel", "ctrl_cbbTrim"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void closedListsShowTheirEntriesWhole() {
        QFETCH(QString, name);
        showTools();
        auto* box = gui::control<QComboBox>(*w, name.toLatin1().constData());
        openPageOf(box);
        const QStringList cut = gui::entriesCutByBox(*box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    // Entries that differ only in their middle must not be cut there: "链接表达式(http://xx/xx格式)"
    // and "链接表达式(xx.xx/xx格式)" read alike once elided.
    void openListsTellTheirEntriesApart_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"ctrl_cbbCleanAd1", "ctrl_cbbTrim", "ctrl_cbbDirRules", "ctrl_cbbTextRules"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void openListsTellTheirEntriesApart() {
        QFETCH(QString, name);
        showTools();
        auto* box = gui::control<QComboBox>(*w, name.toLatin1().constData());
        openPageOf(box);
        QStringList entries;
        for (int i = 0; i < box->count(); ++i) {
            entries << box->itemText(i);
        }
        QCOMPARE(QSet<QString>(entries.begin(), entries.end()).size(), entries.size());
        const QStringList cut = gui::entriesCutByList(*box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void notesShowWholeLines_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"ctrl_textNote0", "ctrl_textNote1", "ctrl_textNote2", "ctrl_textNote3", "ctrl_textNote4"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void notesShowWholeLines() {
        QFETCH(QString, name);
        auto* note = gui::control<QTextEdit>(*w, name.toLatin1().constData());
        openPageOf(note);
        QVERIFY(note->isVisible());
        QScrollBar* bar = note->verticalScrollBar();
        // The note is longer than its area: there is something to scroll.
        QVERIFY2(bar->maximum() > 0, qPrintable(name));
        QVERIFY(bar->isVisible());
        QStringList cut = gui::cutLines(*note);
        QVERIFY2(cut.isEmpty(), qPrintable("at rest: " + cut.join("; ")));
        wheel(note, 1);
        QVERIFY(bar->value() > 0);
        cut = gui::cutLines(*note);
        QVERIFY2(cut.isEmpty(), qPrintable("after a wheel notch: " + cut.join("; ")));
        bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(bar->value() > 0);
        cut = gui::cutLines(*note);
        QVERIFY2(cut.isEmpty(), qPrintable("after the arrow: " + cut.join("; ")));
        bar->setValue(bar->maximum() / 2 + 1);  // the slider dragged to where it lands
        cut = gui::cutLines(*note);
        QVERIFY2(cut.isEmpty(), qPrintable("dragged: " + cut.join("; ")));
        bar->setValue(bar->maximum());
        cut = gui::cutLines(*note);
        QVERIFY2(cut.isEmpty(), qPrintable("at the end: " + cut.join("; ")));
    }
};

QTEST_MAIN(CaptureTaskFitTest)
#include "capture_task_fit_test.moc"
