// The chapter list editor's edits on the demo site and the awkward links: by buttons, keys and mouse,
// numbering, undo and redo, and the exports read back.

#include "create_task_fixture.h"

#include "editor/window/chapter_index_format.h"
#include "gui/emphasis.h"
#include "gui/status_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

using namespace tomewick;
using namespace tomewick::test;
namespace fs = std::filesystem;

class CreateTaskEditTest : public CreateTaskFixture {
    Q_OBJECT
private slots:
    void initTestCase() { startSite(); }
    void init() { newFolder(); }
    void cleanup() { finish(); }

    // Duplicates, unreachable links and non-chapter titles on one awkward contents page.
    void awkwardLinksAreMarkedAndRemoved() {
        open(awkwardUrl(), ddRules());
        QCOMPARE(tree()->model()->rowCount(), 8);
        QVERIFY(plain(status()).contains(QStringLiteral("其中有4个无法访问的链接")));
        // One contents page: no paging note.
        QVERIFY(plain(status()).startsWith(QStringLiteral("已捕获到8章节链接信息")));
        QVERIFY(!plain(status()).contains(QStringLiteral("分页")));
        for (int row : {1, 3, 5, 6}) {
            QCOMPARE(tree()->model()->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color(),
                     COLOR_EMPHA1);
        }
        QVERIFY(!tree()->model()->index(0, 1).data(Qt::ForegroundRole).isValid());

        click("ctrl_btnKeepFirst");
        QCOMPARE(plain(status()), QStringLiteral("已查找到有 1 个重复章节并已删除（优先保留前面数据）！"));
        QCOMPARE(tree()->model()->rowCount(), 7);
        click("ctrl_btnKeepLast");
        QCOMPARE(plain(status()), QStringLiteral("未发现重复章节！"));

        f->prompter.queueAnswer(Answer::Yes);
        click("ctrl_btnUnreachable");
        QCOMPARE(plain(status()), QStringLiteral("已删除 4 个无法访问的链接，目录剩余章节 3 个！"));
        QCOMPARE(names(), (QStringList{QStringLiteral("第一章 起"), QStringLiteral("第二章 真"),
                                       QStringLiteral("完本感言")}));

        click("ctrl_btnFindTitles");
        QCOMPARE(selectedRows(), QList<int>{2});
        QCOMPARE(tree()->model()->index(2, 1).data(Qt::ForegroundRole).value<QBrush>().color(), COLOR_EMPHA1);
        QVERIFY(plain(status()).startsWith(QStringLiteral("已搜索到有1个非正文章节")));
        // The next change of order takes the red away.
        click("ctrl_btnTop");
        QCOMPARE(plain(status()), QStringLiteral("所选的章节置顶成功！"));
        QCOMPARE(names().first(), QStringLiteral("完本感言"));
        QVERIFY(!tree()->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
    }

    void keysAndSelection() {
        open(site->url("/utf8/index.html"), ddRules());
        const int rows = tree()->model()->rowCount();
        QVERIFY(rows >= 5);
        const QString first = cell(0, 1), third = cell(2, 1), fifth = cell(4, 1);
        click("ctrl_btnUp");
        QCOMPARE(plain(status()), QStringLiteral("请先选择要上移的章节！"));
        clickRow(2);
        clickRow(4, Qt::ControlModifier);
        QCOMPARE(selectedRows(), (QList<int>{2, 4}));
        QTest::keyClick(tree(), Qt::Key_Up, Qt::ControlModifier);  // to the top
        QCOMPARE(names().mid(0, 3), (QStringList{third, fifth, first}));
        QCOMPARE(selectedRows(), (QList<int>{0, 1}));
        QTest::keyClick(tree(), Qt::Key_Down, Qt::ControlModifier);  // to the bottom
        QCOMPARE(names().mid(rows - 2), (QStringList{third, fifth}));
        QCOMPARE(plain(status()), QStringLiteral("所选的章节置底成功！"));
        click("ctrl_btnDown");  // the last rows stay
        QCOMPARE(names().mid(rows - 2), (QStringList{third, fifth}));
        click("ctrl_btnUp");
        QCOMPARE(names().mid(rows - 3), (QStringList{third, fifth, cell(rows - 1, 1)}));

        QTest::keyClick(tree(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(selectedRows().size(), rows - 2);
        QTest::keyClick(tree(), Qt::Key_Escape);
        QCOMPARE(selectedRows(), QList<int>{});
        QVERIFY(w->isVisible());  // Escape in the list clears the selection, it does not close
        QTest::keyClick(tree(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedRows().size(), rows);
        click("ctrl_btnSelectAll");  // select-all was on: now none
        QCOMPARE(selectedRows(), QList<int>{});
        click("ctrl_btnSelectAll");
        QCOMPARE(selectedRows().size(), rows);
        click("ctrl_btnInvert");
        QCOMPARE(selectedRows(), QList<int>{});
        click("ctrl_btnDelete");
        QCOMPARE(plain(status()), QStringLiteral("请先选择要删除的章节！"));

        // Reload after edits: asked first; Yes gives the original order again.
        f->prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(tree(), Qt::Key_F5);
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("刷新目录"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        QCOMPARE(cell(0, 1), first);
    }

    void numberingDialog() {
        open(site->url("/utf8/index.html"), ddRules());
        const int rows = tree()->model()->rowCount();
        // The dialog: first a pattern without a mark (refused, stays), then 第1章 with zero-filling.
        QTimer::singleShot(0, this, [this] {
            auto* dialog = w->findChild<chapterIndexFormat*>();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("章节号格式"));
            QCOMPARE(dialog->size(), QSize(250, 105));
            auto* pattern = dialog->findChild<QComboBox*>("ctrl_cmbFormat");
            QCOMPARE(pattern->count(), 4);
            QCOMPARE(pattern->currentText(), QStringLiteral("第1章"));
            QVERIFY(dialog->findChild<QCheckBox*>("ctrl_chkClear")->isChecked());
            pattern->setEditText(QStringLiteral("第X章"));
            dialog->findChild<QPushButton*>("ctrl_btnOK")->click();
            QVERIFY(dialog->isVisible());
            pattern->setEditText(QStringLiteral("卷1-第1章"));
            dialog->findChild<QCheckBox*>("ctrl_chkZero")->setChecked(true);
            // 0 stays available for a prologue.
            auto* start = gui::control<QSpinBox>(*dialog, "ctrl_spbIndexStart");
            QCOMPARE(start->value(), 1);
            start->selectAll();
            QTest::keyClicks(start, QStringLiteral("0"));
            QCOMPARE(start->value(), 0);
            dialog->findChild<QPushButton*>("ctrl_btnOK")->click();
        });
        click("ctrl_btnAddIndex");
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("章节号格式设置")});
        QCOMPARE(f->prompter.texts(),
                 QStringList{QStringLiteral(
                     "章节号格式填写不正确！！！\n至少要保证表达式中存在“1、一、壹”其中一个。")});
        QCOMPARE(plain(status()), QStringLiteral("已成功添加%1个章节号！").arg(rows));
        const QString pad = rows >= 10 ? QStringLiteral("0") : QString();
        QVERIFY2(cell(0, 1).startsWith(QStringLiteral("卷") + pad + QStringLiteral("0-第") + pad +
                                       QStringLiteral("0章 ")),
                 qPrintable(cell(0, 1)));

        click("ctrl_btnToChinese");
        QCOMPARE(plain(status()), QStringLiteral("已成功转换%1个章节号！").arg(rows));
        QVERIFY2(cell(1, 1).startsWith(QStringLiteral("第一章 ")),
                 qPrintable(cell(1, 1)));  // text before goes
        click("ctrl_btnToArabic");
        QVERIFY2(cell(1, 1).startsWith(QStringLiteral("第1章 ")), qPrintable(cell(1, 1)));

        // Cancelled dialog: nothing changes.
        const QStringList before = names();
        QTimer::singleShot(0, this, [this] {
            w->findChild<chapterIndexFormat*>()->findChild<QPushButton*>("ctrl_btnCancel")->click();
        });
        click("ctrl_btnAddIndex");
        QCOMPARE(names(), before);
    }

    void exportsAreWrittenOrSayWhyNot() {
        open(site->url("/gbk/1002.html"), gbkRules());
        const fs::path text = f->dir.path() / "list.txt";
        f->prompter.queuePath(QString::fromStdString(text.string()));
        click("ctrl_btnExportText");
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("指定导出文件路径"));
        QVERIFY(plain(status()).startsWith(QStringLiteral("已成功将列表内的章节信息导出到文本文件：%1 ")
                                               .arg(QString::fromStdString(text.string()))));
        QCOMPARE(static_cast<StatusView*>(status())->buttonLabels(), QStringList{QStringLiteral("打开")});
        const std::string bytes = test::readBytes(text);
        QVERIFY(bytes.starts_with("[RULES] "));
        QVERIFY(bytes.ends_with("/gbk/1002/13.html"));
        QVERIFY(bytes.find("\r\n目录页编码=GBK\r\n章节页编码=同目录页\r\n\r\n[TITLES]") != std::string::npos);

        const fs::path book = f->dir.path() / "list.xlsx";
        f->prompter.queuePath(QString::fromStdString(book.string()));
        click("ctrl_btnExportExcel");
        QVERIFY(plain(status()).startsWith(QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：")));
        QVERIFY(fs::file_size(book) > 0);

        // A folder that cannot be written, and an encoding that cannot hold a name.
        test::writeBytes(f->dir.path() / "plain", "a file");
        f->prompter.queuePath(QString::fromStdString((f->dir.path() / "plain" / "x.xlsx").string()));
        click("ctrl_btnExportExcel");
        QVERIFY2(plain(status()).startsWith(QStringLiteral("导出失败：")), qPrintable(plain(status())));
        saveSettings(f->ctx.folder, [] {
            Settings s;
            s.Code = "GBK";
            return s;
        }());
        f->prompter.queueText(QStringLiteral("第一章 \u00a0"));
        doubleClickRow(0);
        f->prompter.queuePath(QString::fromStdString(text.string()));
        click("ctrl_btnExportText");
        QVERIFY2(plain(status()).startsWith(QStringLiteral("导出失败：")) && plain(status()).contains("GBK"),
                 qPrintable(plain(status())));
        QCOMPARE(test::readBytes(text), bytes);  // the earlier export is untouched

        // Cancelled chooser: nothing.
        f->prompter.queuePath(QString());
        click("ctrl_btnExportText");
        QVERIFY(plain(status()).startsWith(QStringLiteral("导出失败：")));

        // A title longer than a cell holds is cut, and the status line says so.
        f->prompter.queueText(QStringLiteral("第一章 ") + QString(40000, QChar(0x957F)));
        doubleClickRow(0);
        f->prompter.queuePath(QString::fromStdString(book.string()));
        click("ctrl_btnExportExcel");
        QVERIFY2(plain(status()).startsWith(QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：")) &&
                     plain(status()).contains(QStringLiteral("1个单元格超过32767字，已截断")),
                 qPrintable(plain(status())));
    }

    // Every edit that changes the rows is undone by Ctrl+Z or 撤销 back to the loaded list and redone by
    // Ctrl+Y or 重做; F5 asks before it drops the edits, No keeps them.
    void undoAndRedoEveryEdit() {
        open(awkwardUrl(), ddRules());
        const QStringList loaded = names();
        auto* undo = gui::control<QToolButton>(*w, "ctrl_btnUndo");
        auto* redo = gui::control<QToolButton>(*w, "ctrl_btnRedo");
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        QList<QStringList> states{loaded};
        clickRow(3);
        f->prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(tree(), Qt::Key_Delete);  // delete
        states << names();
        clickRow(5);
        click("ctrl_btnTop");  // move
        states << names();
        f->prompter.queueText(QStringLiteral("改过的名字"));
        doubleClickRow(2);  // rename
        states << names();
        QTimer::singleShot(0, this, [this] {
            gui::control<QPushButton>(*w->findChild<chapterIndexFormat*>(), "ctrl_btnOK")->click();
        });
        click("ctrl_btnAddIndex");  // numbering
        states << names();
        click("ctrl_btnToChinese");  // conversion
        states << names();
        click("ctrl_btnKeepFirst");  // duplicates
        states << names();
        click("ctrl_btnReverse");  // reverse
        states << names();
        for (int i = 1; i < states.size(); ++i) {
            QVERIFY2(states[i] != states[i - 1],
                     qPrintable(QStringLiteral("edit %1 changed nothing").arg(i)));
        }
        QVERIFY(undo->isEnabled());

        // F5 with edits: No keeps them.
        f->prompter.queueAnswer(Answer::No);
        QTest::keyClick(tree(), Qt::Key_F5);
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("刷新目录"));
        QVERIFY(!w->isLoading());
        QCOMPARE(names(), states.last());

        for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
            if (i % 2) {
                QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
            } else {
                QTest::mouseClick(undo, Qt::LeftButton);
            }
            QCOMPARE(names(), states[i]);
            QVERIFY(plain(status()).startsWith(QStringLiteral("已撤销：")));
        }
        QCOMPARE(names(), loaded);
        QVERIFY(!undo->isEnabled());
        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(plain(status()), QStringLiteral("没有可撤销的修改！"));
        for (int i = 1; i < states.size(); ++i) {
            if (i % 2) {
                QTest::keyClick(tree(), Qt::Key_Y, Qt::ControlModifier);
            } else {
                QTest::mouseClick(redo, Qt::LeftButton);
            }
            QCOMPARE(names(), states[i]);
        }
        QCOMPARE(plain(status()), QStringLiteral("已重做：倒序"));
        QVERIFY(!redo->isEnabled());

        // F5, Yes: the contents again, nothing left to undo.
        f->prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(tree(), Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        QCOMPARE(names(), loaded);
        QVERIFY(!undo->isEnabled());
        // Without edits F5 asks nothing.
        QTest::keyClick(tree(), Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
    }

    // 倒序 turns a newest-first contents round; an empty list says so.
    void reverseTurnsTheList() {
        open(site->url("/utf8/index.html"), ddRules());
        QStringList expected = names();
        std::reverse(expected.begin(), expected.end());
        QTest::mouseClick(gui::control<QToolButton>(*w, "ctrl_btnReverse"), Qt::LeftButton);
        QCOMPARE(names(), expected);
        QCOMPARE(cell(0, 0), QString::number(1).rightJustified(QString::number(expected.size()).size(), '0'));
        QCOMPARE(plain(status()), QStringLiteral("已将全部%1个章节倒序排列！").arg(expected.size()));
    }

    // Numbering starts at 1 unless the dialog says otherwise.
    void numberingStartsAtOne() {
        open(site->url("/utf8/index.html"), ddRules());
        const int rows = tree()->model()->rowCount();
        QTimer::singleShot(0, this, [this] {
            auto* dialog = w->findChild<chapterIndexFormat*>();
            QCOMPARE(gui::control<QSpinBox>(*dialog, "ctrl_spbIndexStart")->value(), 1);
            QTest::mouseClick(gui::control<QPushButton>(*dialog, "ctrl_btnOK"), Qt::LeftButton);
        });
        click("ctrl_btnAddIndex");
        QVERIFY2(cell(0, 1).startsWith(QStringLiteral("第1章 ")), qPrintable(cell(0, 1)));
        QVERIFY2(cell(rows - 1, 1).startsWith(QStringLiteral("第%1章 ").arg(rows)),
                 qPrintable(cell(rows - 1, 1)));
    }
};

QTEST_MAIN(CreateTaskEditTest)
#include "create_task_edit_test.moc"
