// The chapter list editor against the demo site and a small site of awkward links on 127.0.0.1:
// loading, editing by buttons, keys and mouse, storing into real databases, exports read back.

#include "editor/window/create_task.h"
#include "demo_site/demo_site.h"
#include "editor/window/chapter_index_format.h"
#include "gui/emphasis.h"
#include "gui/status_view.h"
#include "storage/book_info_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

namespace {

// Stands in for the wizard: records what the editor calls back.
struct RecordingLink : CreateTaskLink {
    QList<QPair<std::int64_t, int>> added;
    int gaveUp = 0;
    void addTaskToMainWindow(std::int64_t task_id, int start) override { added.append({task_id, start}); }
    void closeOnGiveUp() override { ++gaveUp; }
};

// 剑影江湖's own rules with its contents read as three pages.
RuleList gbkRules(int dirPage = 3) {
    RuleSet r = test::demoRuleSet(test::demoBook("gbk"));
    r.DirPage = dirPage;
    return makeRuleList(r, "GBK", "同目录页");
}

// 星河旅人's own rules: links in <dd>, one contents page (the awkward site is read by them too).
RuleList ddRules() {
    return test::demoRuleList(test::demoBook("utf8"));
}

const char* kAwkwardContents =
    "<html><head><meta charset=\"utf-8\"></head><body><h2>怪链之书</h2><dl>"
    "<dd><a href=\"1.html\">第一章 起</a></dd>"
    "<dd><a href=\"javascript:void(0)\">第二章 脚本</a></dd>"
    "<dd><a href=\"2.html\">第二章 真</a></dd>"
    "<dd><a href=\"#\">第三章 空</a></dd>"
    "<dd><a href=\"1.html\">第一章 起</a></dd>"
    "<dd><a href=\"mailto:me@novel.test\">联系作者</a></dd>"
    "<dd><a href=\"http://ads.example.test/x.html\">第四章 广告</a></dd>"
    "<dd><a href=\"3.html\">完本感言</a></dd>"
    "</dl></body></html>";

QString plain(QTextEdit* view) {
    return view->toPlainText();
}

}  // namespace

class CreateTaskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<demo::DemoSite> site;
    std::unique_ptr<test::HttpServer> server;
    RecordingLink link;
    std::unique_ptr<createTask> w;

    void open(const std::string& url, const RuleList& rules) {
        w = std::make_unique<createTask>(f->ctx, url, &link);
        w->receiveRules(rules);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!plain(status()).isEmpty() && !w->isLoading(), 20000);
    }
    std::string awkwardUrl() {
        if (!server) {
            server = std::make_unique<test::HttpServer>();
            server->server().Get("/book/index.html", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(kAwkwardContents, "text/html; charset=utf-8");
            });
            server->start();
        }
        return server->url("/book/index.html");
    }
    QTreeView* tree() { return w->findChild<QTreeView*>("ctrl_treeChapters"); }
    QTextEdit* status() { return w->findChild<QTextEdit*>("ctrl_status"); }
    QLineEdit* bookName() { return w->findChild<QLineEdit*>("ctrl_entBookName"); }
    QLineEdit* savePath() { return w->findChild<QLineEdit*>("ctrl_entSavePath"); }
    void click(const char* name) {
        auto* button = w->findChild<QAbstractButton*>(name);
        QVERIFY2(button, name);
        button->click();
    }
    QString cell(int row, int column) { return tree()->model()->index(row, column).data().toString(); }
    QStringList names() {
        QStringList out;
        for (int row = 0; row < tree()->model()->rowCount(); ++row) {
            out << cell(row, 1);
        }
        return out;
    }
    QList<int> selectedRows() {
        QList<int> out;
        for (std::size_t row : w->chapterList().selectedRows()) {
            out << static_cast<int>(row);
        }
        // What the view shows selected is what the commands act on.
        QList<int> shown;
        for (const QModelIndex& index : tree()->selectionModel()->selectedRows()) {
            shown << index.row();
        }
        std::sort(shown.begin(), shown.end());
        if (shown != out) {
            qWarning() << "view selection" << shown << "list selection" << out;
            return {-1};
        }
        return out;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        tree()->scrollTo(tree()->model()->index(row, 1));
        const QRect rect = tree()->visualRect(tree()->model()->index(row, 1));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    void doubleClickRow(int row) {
        tree()->scrollTo(tree()->model()->index(row, 1));
        const QRect rect = tree()->visualRect(tree()->model()->index(row, 1));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    std::int64_t scalar(const std::string& sql, std::string_view db = TASK_DB) {
        return f->scalar(sql, {}, db);
    }

private slots:
    void initTestCase() {
        gui::startGuiTest();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
    }
    void init() {
        f = std::make_unique<GuiFolder>();
        link = RecordingLink{};
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }

    // The whole road: three contents pages labelled by page, pruned and renamed, then 开始捕获
    // leaves the task, its rules, its chapters and its history row in the databases.
    void loadsPrunesRenamesAndStartsTheCapture() {
        open(site->url("/gbk/1002.html"), gbkRules());
        const auto& titles = site->books()[1].chapterTitles;
        QCOMPARE(w->windowTitle(), QStringLiteral("生成捕获任务"));
        QCOMPARE(w->size(), QSize(680, 485));
        QCOMPARE(tree()->model()->rowCount(), static_cast<int>(titles.size()));
        QCOMPARE(cell(0, 3), QStringLiteral("第1页"));
        QCOMPARE(cell(5, 3), QStringLiteral("第2页"));
        QCOMPARE(cell(12, 3), QStringLiteral("第3页"));
        QCOMPARE(cell(0, 0), QStringLiteral("01"));
        // The serial is shown whole beside its image, not elided.
        QVERIFY(tree()->columnWidth(0) >= 16 + tree()->fontMetrics().horizontalAdvance(QStringLiteral("13")));
        QCOMPARE(cell(0, 1), QString::fromStdString(titles[0]));
        // The duplicate hint given before the load stays under the count.
        QCOMPARE(plain(status()),
                 QStringLiteral("已捕获到3页目录中共13个章节链接信息，请将多余、重复的章节删除后生成任务！\n"
                                "分页目录可能存在重复章节，加载完后可用 \uFFFC 或 \uFFFC 清除重复章节！"));
        QCOMPARE(bookName()->text(), QStringLiteral("剑影江湖"));
        QCOMPARE(savePath()->text(),
                 QString::fromStdString((f->ctx.folder.downloadDir() / "剑影江湖").string()));
        const QStringList rulePane = plain(w->findChild<QTextEdit*>("ctrl_txtRules")).split('\n');
        QCOMPARE(rulePane.size(), 4);
        // Four lines fit the pane whole; nothing scrolls sideways over the fourth.
        auto* rules = w->findChild<QTextEdit*>("ctrl_txtRules");
        QCOMPARE(rules->verticalScrollBar()->maximum(), 0);
        QCOMPARE(rules->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(rulePane[0].startsWith(QStringLiteral("目录页规则: 标签名=li 属性名=class 值=chapter")));
        QCOMPARE(rulePane[1], QStringLiteral("书籍名规则: 标签名=div 属性名=class 值=bookname"));
        QCOMPARE(rulePane[3], QStringLiteral("  章节分页: 不分页"));

        // Prune the last four rows: click, Shift-click, Delete key, Yes.
        clickRow(9);
        clickRow(12, Qt::ShiftModifier);
        QCOMPARE(selectedRows(), (QList<int>{9, 10, 11, 12}));
        f->prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(tree(), Qt::Key_Delete);
        QCOMPARE(f->prompter.texts().last(),
                 QStringLiteral("是否确定要删除当前选中的章节？\n当前选中 4 个章节。"));
        QCOMPARE(tree()->model()->rowCount(), 9);
        QCOMPARE(cell(8, 0), QStringLiteral("9"));  // renumbered: one digit for nine rows
        QCOMPARE(plain(status()), QStringLiteral("已删除 4 个选中的章节，目录剩余章节 9 个！"));

        // Rename the second row by a double click.
        f->prompter.queueText(QStringLiteral("第二章 改名"));
        doubleClickRow(1);
        QCOMPARE(cell(1, 1), QStringLiteral("第二章 改名"));
        QCOMPARE(
            plain(status()),
            QStringLiteral("已成功修改当前章节名称，原章节名称：%1").arg(QString::fromStdString(titles[1])));

        click("ctrl_btnStart");
        QCOMPARE(link.added.size(), 1);
        const std::int64_t id = link.added[0].first;
        QCOMPARE(link.added[0].second, 1);
        QVERIFY(w->isOK());
        QVERIFY(!w->isVisible());
        QCOMPARE(scalar("SELECT count(*) FROM CaptureTask WHERE id=" + std::to_string(id) +
                        " AND name='剑影江湖' AND chapter=9 AND code='UTF-8' AND saveModel=0"),
                 1);
        QCOMPARE(scalar("SELECT count(*) FROM CaptureSetup WHERE task_id=" + std::to_string(id)), 6);
        QCOMPARE(scalar("SELECT count(*) FROM CaptureSetup WHERE type=0 AND code='GBK' AND name='li'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM ChaptersList WHERE task_id=" + std::to_string(id)), 9);
        QCOMPARE(scalar("SELECT count(*) FROM ChaptersList WHERE serial=2 AND name='第二章 改名' AND "
                        "filename='2 第二章 改名.txt'"),
                 1);
        QCOMPARE(scalar("SELECT count(*) FROM log WHERE task_id=" + std::to_string(id) +
                            " AND name='剑影江湖' AND chapter=9 AND capture=0",
                        SYSTEM_DB),
                 1);
    }

    void saveStoresWithoutStarting() {
        open(site->url("/utf8/index.html"), ddRules());
        QVERIFY(plain(status()).startsWith(QStringLiteral("已捕获到")));
        QCOMPARE(bookName()->text(), QStringLiteral("星河旅人"));
        QVERIFY(plain(w->findChild<QTextEdit*>("ctrl_txtRules"))
                    .endsWith(QStringLiteral("章节分页: 总页数=3 方式=插入后缀页 插入格式=_2")));
        click("ctrl_btnSave");
        QCOMPARE(link.added.size(), 1);
        QCOMPARE(link.added[0].second, 0);
        QCOMPARE(scalar("SELECT count(*) FROM CaptureTask"), 1);
    }

    void blankBookNameIsRefused() {
        open(site->url("/utf8/index.html"), ddRules());
        bookName()->setText(QStringLiteral("  "));
        click("ctrl_btnStart");
        QVERIFY(plain(status()).contains(QStringLiteral("书籍名称不能为空")));
        QVERIFY(link.added.isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(scalar("SELECT count(*) FROM CaptureTask") <= 0);  // -1: not even the table
    }

    // 浏览 on a folder that is not there: with its parent there, "创建文件夹" asks; Yes makes it and the
    // chooser starts in it, No starts in the parent; with neither, the chooser starts in the download
    // folder. A cancelled chooser changes nothing, so the book name still decides the last part.
    void browseOffersToCreateTheSaveFolder() {
        struct Case {
            const char* name;
            std::string entry;  // below the temporary folder
            bool asked;
            Answer answer;
            std::string start;  // where the chooser starts; "" = the download folder
            bool created;
        };
        const Case cases[] = {
            {"Yes makes it", "books/新书", true, Answer::Yes, "books/新书", true},
            {"No starts above", "books/新书", true, Answer::No, "books", false},
            {"nothing above", "none/新书", false, Answer::Yes, "", false},
            {"already there", "books", false, Answer::Yes, "books", false},
        };
        open(site->url("/utf8/index.html"), ddRules());
        fs::create_directories(f->dir.path() / "books");
        for (const Case& c : cases) {
            const fs::path entry = f->dir.path() / c.entry;
            savePath()->setText(QString::fromStdString(entry.string()));
            f->prompter.clear();
            if (c.asked) {
                f->prompter.queueAnswer(c.answer);
            }
            f->prompter.queuePath(QString());
            click("ctrl_btnBrowse");
            const auto& shown = f->prompter.shown();
            QCOMPARE(shown.size(), c.asked ? 2 : 1);
            if (c.asked) {
                QCOMPARE(shown.front().title, QStringLiteral("创建文件夹"));
                QCOMPARE(
                    shown.front().text,
                    QStringLiteral(
                        "“新书”文件夹不存在，是否要创建？\n"
                        "捕获时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上"));
            }
            QCOMPARE(shown.back().title, QStringLiteral("指定存放位置"));
            const fs::path start = c.start.empty() ? f->ctx.folder.downloadDir() : f->dir.path() / c.start;
            QVERIFY2(shown.back().text == QString::fromStdString(start.string()), c.name);
            QVERIFY2(fs::is_directory(entry) == (c.created || c.entry == "books"), c.name);
            QCOMPARE(savePath()->text(), QString::fromStdString(entry.string()));
            fs::remove_all(f->dir.path() / "books" / "新书");
        }
        // Nothing was picked, so the name still ends the folder when it changes.
        bookName()->setFocus();
        bookName()->setText(QStringLiteral("别名"));
        savePath()->setFocus();
        QCOMPARE(savePath()->text(), QString::fromStdString((f->dir.path() / "别名").string()));
        QVERIFY(f->prompter.unexpected().isEmpty());
    }

    // A folder picked with 浏览 stays while the book name changes; storing ends it in the book name.
    void pickedFolderKeepsItsParent() {
        open(site->url("/utf8/index.html"), ddRules());
        const fs::path picked = f->dir.path() / "books" / "picked";
        fs::create_directories(picked);
        // The proposed folder does not exist but its parent does not either: the picker starts elsewhere.
        f->prompter.queuePath(QString::fromStdString(picked.string()));
        click("ctrl_btnBrowse");
        QCOMPARE(savePath()->text(), QString::fromStdString(picked.string()));
        bookName()->setFocus();
        bookName()->setText(QStringLiteral("新书名"));
        savePath()->setFocus();  // leaving the name field
        QCOMPARE(savePath()->text(), QString::fromStdString(picked.string()));
        click("ctrl_btnSave");
        QCOMPARE(link.added.size(), 1);
        QCOMPARE(scalar("SELECT count(*) FROM CaptureTask WHERE save='" +
                        (picked.parent_path() / "新书名").string() + "'"),
                 1);
    }

    void leavingTheBookNameRenamesTheFolder() {
        open(site->url("/utf8/index.html"), ddRules());
        bookName()->setFocus();
        bookName()->setText(QStringLiteral("星河:旅人"));
        savePath()->setFocus();
        QCOMPARE(savePath()->text(),
                 QString::fromStdString((f->ctx.folder.downloadDir() / "星河：旅人").string()));
    }

    void closeAndGiveUp_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("answers");  // Answer values in order
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("gaveUp");
        const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
        QTest::newRow("cancel, No stays") << "ctrl_btnCancel" << QList<int>{no} << false << 0;
        QTest::newRow("cancel, Yes closes") << "ctrl_btnCancel" << QList<int>{yes} << true << 0;
        QTest::newRow("give up, Cancel") << "ctrl_btnLeave" << QList<int>{cancel} << false << 0;
        QTest::newRow("give up, Yes, then No keeps both")
            << "ctrl_btnLeave" << QList<int>{yes, no} << false << 0;
        QTest::newRow("give up, Yes, then Cancel keeps both")
            << "ctrl_btnLeave" << QList<int>{yes, cancel} << false << 0;
        QTest::newRow("give up, Yes, Yes") << "ctrl_btnLeave" << QList<int>{yes, yes} << true << 1;
    }
    void closeAndGiveUp() {
        QFETCH(QString, button);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        QFETCH(int, gaveUp);
        open(site->url("/utf8/index.html"), ddRules());
        for (int a : answers) {
            f->prompter.queueAnswer(Answer(a));
        }
        click(button.toLatin1().constData());
        QCOMPARE(w->isVisible(), !closed);
        QCOMPARE(link.gaveUp, gaveUp);
        QCOMPARE(f->prompter.titles().last(), answers.size() == 2 || button == "ctrl_btnCancel"
                                                  ? QStringLiteral("放弃改动")
                                                  : QStringLiteral("放弃任务创建"));
    }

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

    // Pages found by the walk: the progress window shows while it runs, and closing the editor in the
    // middle of the walk is refused until the list is in.
    void closingDuringTheWalkWaitsForIt() {
        demo::DemoSite slow(demo::DemoOptions{150, 0, 0});
        QVERIFY(slow.start() > 0);
        w = std::make_unique<createTask>(f->ctx, slow.url("/gbk/1002.html"), &link);
        w->receiveRules(gbkRules(0));
        bool progressShown = false, stayedOpen = false;
        // As soon as the progress window shows (the walk reports from its own thread), however busy
        // the machine is.
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            auto* progress = w->findChild<QDialog*>();
            if (!progress || !progress->isVisible()) {
                return;
            }
            script.stop();
            progressShown = progress->windowTitle() == QStringLiteral("捕获分页目录章节信息");
            w->close();
            stayedOpen = w->isVisible() && w->isLoading();
        });
        script.start();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->chapterList().size() == 13, 20000);
        QVERIFY(progressShown);
        QVERIFY(stayedOpen);
        QVERIFY(w->isVisible());
        // The warning on found page counts is still there once the count is in.
        QCOMPARE(plain(status()),
                 QStringLiteral("已捕获到3页目录中共13个章节链接信息，请将多余、重复的章节删除后生成任务！\n"
                                "当前目录分页为自动分析页数，但不少网站在超过总页数仍会有误判情况，"
                                "如分析页数过多时请暂停捕获改手动设定总页数（在目录页面中查看）。"));
        QVERIFY(!w->findChild<QDialog*>() || !w->findChild<QDialog*>()->isVisible());
    }

    // A one-page contents loads off the window's thread: while the slow server answers, the window
    // keeps answering, says that it fetches with the seconds, shows the busy cursor and disables what
    // would start another load; 取消 or Esc stops it and the late answer is dropped.
    void loadShowsThatItRunsAndCanBeStopped_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("取消 button") << false;
        QTest::newRow("Esc key") << true;
    }
    void loadShowsThatItRunsAndCanBeStopped() {
        QFETCH(bool, byEscape);
        demo::DemoSite slow(demo::DemoOptions{2500, 0, 0});
        QVERIFY(slow.start() > 0);
        w = std::make_unique<createTask>(f->ctx, slow.url("/utf8/index.html"), &link);
        w->receiveRules(ddRules());
        // The load waits in the window's event loop; the script runs from a timer inside it.
        QString busyLine;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QStringList enabled;
        bool cancelEnabled = false, loading = false;
        // Once the busy line has counted a second (the window's own timer ticks while the request runs).
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            if (!w->isLoading() || !plain(status()).contains(QStringLiteral("（1秒）"))) {
                return;
            }
            script.stop();
            loading = w->isLoading();
            busyLine = plain(status());
            cursor = w->cursor().shape();
            for (const char* name : {"ctrl_btnRefresh", "ctrl_btnDelete", "ctrl_btnReverse", "ctrl_btnStart",
                                     "ctrl_btnSave", "ctrl_treeChapters"}) {
                if (gui::control<QWidget>(*w, name)->isEnabled()) {
                    enabled << name;
                }
            }
            cancelEnabled = gui::control<QPushButton>(*w, "ctrl_btnCancel")->isEnabled();
            if (byEscape) {
                QTest::keyClick(w.get(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(gui::control<QPushButton>(*w, "ctrl_btnCancel"), Qt::LeftButton);
            }
        });
        script.start();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!busyLine.isEmpty(), 5000);
        QVERIFY(loading);
        // The window's own timer ticked while the request ran: the event loop was not blocked.
        QVERIFY2(busyLine.startsWith(QStringLiteral("正在获取目录…（1秒）")), qPrintable(busyLine));
        QCOMPARE(cursor, Qt::BusyCursor);
        QCOMPARE(enabled, QStringList{});
        QVERIFY(cancelEnabled);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 1000);
        QVERIFY(w->isVisible());  // stopping the load does not close the editor
        QVERIFY(plain(status()).startsWith(QStringLiteral("已停止获取目录，章节列表未改动。")));
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(gui::control<QWidget>(*w, "ctrl_btnRefresh")->isEnabled());
        QTest::qWait(2000);  // the answer arrives now and is dropped
        QCOMPARE(tree()->model()->rowCount(), 0);
        // A second try loads the list and reads the book name the first one never got.
        QTest::mouseClick(gui::control<QToolButton>(*w, "ctrl_btnRefresh"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        QVERIFY(tree()->model()->rowCount() > 0);
        QCOMPARE(bookName()->text(), QStringLiteral("星河旅人"));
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

        for (int i = states.size() - 2; i >= 0; --i) {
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

    // The output form: the setting by default, the editor's choice stored with the task.
    void outputFormIsChosenInTheEditor_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("downPresses");
        QTest::addColumn<int>("stored");
        QTest::newRow("the setting, unchanged") << 6 << 0 << 6;
        QTest::newRow("default setting, chosen ZIP") << 0 << 3 << 3;
        QTest::newRow("chosen down to the last form") << 5 << 9 << 7;
    }
    void outputFormIsChosenInTheEditor() {
        QFETCH(int, setting);
        QFETCH(int, downPresses);
        QFETCH(int, stored);
        Settings settings;
        settings.SaveModel = setting;
        QVERIFY(saveSettings(f->ctx.folder, settings));
        open(site->url("/utf8/index.html"), ddRules());
        auto* form = gui::control<QComboBox>(*w, "ctrl_cbbSaveModel");
        QCOMPARE(form->count(), 8);
        QCOMPARE(form->currentIndex(), setting);
        QCOMPARE(form->itemText(6), QStringLiteral("存为 epub 电子书格式，保留章节文件"));
        form->setFocus();
        for (int i = 0; i < downPresses; ++i) {
            QTest::keyClick(form, Qt::Key_Down);
        }
        click("ctrl_btnSave");
        QCOMPARE(link.added.size(), 1);
        QCOMPARE(scalar("SELECT saveModel FROM CaptureTask WHERE id=" + std::to_string(link.added[0].first)),
                 stored);
    }

    // The contents page's meta tags fill the book's fields; what the user changes there is stored.
    void bookInfoIsShownEditedAndStored() {
        open(site->url("/pic/index.html"), test::demoRuleList(test::demoBook("pic")));
        auto* author = gui::control<QLineEdit>(*w, "ctrl_entAuthor");
        QCOMPARE(author->text(), QStringLiteral("苏墨"));
        QCOMPARE(gui::control<QLineEdit>(*w, "ctrl_entCategory")->text(), QStringLiteral("游记"));
        QCOMPARE(gui::control<QLineEdit>(*w, "ctrl_entCover")->text(),
                 QString::fromStdString(site->url("/pic/cover.png")));
        auto* description = gui::control<QPlainTextEdit>(*w, "ctrl_txtDescription");
        QVERIFY(description->toPlainText().startsWith(QStringLiteral("一位画师")));
        author->setText(QStringLiteral("苏墨 著"));  // keyClicks types ASCII only
        click("ctrl_btnSave");
        QCOMPARE(link.added.size(), 1);
        auto book = loadBookInfo(f->ctx.folder, link.added[0].first);
        QVERIFY(book.ok());
        QCOMPARE(QString::fromStdString(book->info.author), QStringLiteral("苏墨 著"));
        QCOMPARE(QString::fromStdString(book->info.category), QStringLiteral("游记"));
    }

    void contentsThatDoNotArriveKeepTheList() {
        open("http://127.0.0.1:1/none.html", ddRules());
        // The image shows as the object replacement character in the plain text.
        QCOMPARE(plain(status()), QStringLiteral("未能捕获到任何章节信息，请用 \uFFFC 刷新命令重新尝试！"));
        QCOMPARE(bookName()->text(), QStringLiteral("未命名书籍"));
        click("ctrl_btnSave");
        QCOMPARE(plain(status()), QStringLiteral("未发现有章节链接存在，无法创建任务！"));
        QVERIFY(link.added.isEmpty());
    }
};

QTEST_MAIN(CreateTaskTest)
#include "create_task_test.moc"
