#pragma once

// The chapter list editor's test fixture: the demo site, a small site of awkward links on 127.0.0.1,
// a fresh program folder per test and what the tests read off the window.

#include "demo_site/demo_site.h"
#include "editor/window/create_task.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace tomewick::test {

// Stands in for the wizard: records what the editor calls back.
struct RecordingLink : CreateTaskLink {
    QList<QPair<std::int64_t, int>> added;
    int gaveUp = 0;
    void addTaskToMainWindow(std::int64_t task_id, int start) override { added.append({task_id, start}); }
    void closeOnGiveUp() override { ++gaveUp; }
};

// 剑影江湖's own rules with its contents read as three pages.
inline RuleList gbkRules(int dirPage = 3) {
    RuleSet r = test::demoRuleSet(test::demoBook("gbk"));
    r.DirPage = dirPage;
    return makeRuleList(r, "GBK", "同目录页");
}

// 星河旅人's own rules: links in <dd>, one contents page (the awkward site is read by them too).
inline RuleList ddRules() {
    return test::demoRuleList(test::demoBook("utf8"));
}

inline const char* const kAwkwardContents =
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

inline QString plain(QTextEdit* view) {
    return view->toPlainText();
}

// The editor under test with its folder and sites; the test classes call the set-up steps from their
// initTestCase, init and cleanup.
class CreateTaskFixture : public QObject {
protected:
    std::unique_ptr<gui::GuiFolder> f;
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
    QTreeView* tree() { return gui::control<QTreeView>(*w, "ctrl_treeChapters"); }
    QTextEdit* status() { return gui::control<QTextEdit>(*w, "ctrl_status"); }
    QLineEdit* bookName() { return gui::control<QLineEdit>(*w, "ctrl_entBookName"); }
    QLineEdit* savePath() { return gui::control<QLineEdit>(*w, "ctrl_entSavePath"); }
    void click(const char* name) { gui::control<QAbstractButton>(*w, name)->click(); }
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

    void startSite() {
        gui::startGuiTest();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
    }
    void newFolder() {
        f = std::make_unique<gui::GuiFolder>();
        link = RecordingLink{};
    }
    void finish() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }
};

}  // namespace tomewick::test
