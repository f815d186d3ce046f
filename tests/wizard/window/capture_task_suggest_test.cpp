// "自动识别" on the two rule pages: the engine's proposal fills the fields, the usual tests then read
// the book, and the window keeps answering while the pages are fetched.

#include "wizard/window/capture_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "demo_site/demo_site.h"
#include "engine/rule_proposal.h"
#include "engine/url.h"
#include "gui/emphasis.h"
#include "gui/status_view.h"
#include "storage/preset_store.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"
#include "wizard/rule_proposal_fill.h"

using namespace tomewick;
using gui::control;

namespace {

QString status(captureTask& w) {
    return stripEmphasis(w.statusLine()->toPlainText());
}

QString shown(const std::string& text) {
    return stripEmphasis(QString::fromStdString(text));
}

// Presses a button with the mouse, as the user does.
void click(QWidget& w, const char* name) {
    auto* button = control<QPushButton>(w, name);
    if (!button->isEnabled()) {
        qFatal("%s is disabled", name);
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void openRulePage(captureTask& w, const std::string& url) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    control<QLineEdit>(w, "ctrl_entryUrl")->setText(QString::fromStdString(url));
    click(w, "ctrl_btnNext");
    QCOMPARE(w.currentPage(), 1);
}

// A contents page whose links lead to chapter pages without any text.
void serveTextlessBook(test::HttpServer& server) {
    server.server().Get("/book/index.html", [](const httplib::Request&, httplib::Response& res) {
        std::string links;
        for (int i = 1; i <= 12; ++i) {
            links +=
                "<dd><a href=\"/book/" + std::to_string(i) + ".html\">第" + std::to_string(i) + "章</a></dd>";
        }
        res.set_content("<html><body><h1>空书</h1><dl>" + links + "</dl></body></html>",
                        "text/html; charset=utf-8");
    });
    server.server().Get(R"(/book/\d+\.html)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><a href=\"/\">首页</a></body></html>", "text/html; charset=utf-8");
    });
    server.server().Get("/empty.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p>暂无内容</p><a href=\"/\">首页</a></body></html>",
                        "text/html; charset=utf-8");
    });
}

}  // namespace

class CaptureTaskSuggestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    // Every demo book: only "自动识别", 测试 and 下一步 make the rules.
    void proposalsFillBothPagesAndTheTestsReadTheBook() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        for (const demo::DemoBook& book : site.books()) {
            const std::string tocUrl = site.url(book.tocPath);
            gui::GuiFolder f;
            captureTask w(f.ctx);
            openRulePage(w, tocUrl);
            auto* suggest = control<QPushButton>(w, "ctrl_btnDirSuggest");
            QCOMPARE(suggest->text(), QStringLiteral("自动识别"));
            const RuleSet before = w.currentRules();
            const RuleProposal toc = suggestTocRules(tocUrl, "自动检测", 5, 0);
            QVERIFY2(toc.found(), toc.reason.c_str());
            click(w, "ctrl_btnDirSuggest");
            QCOMPARE(w.currentRules(), withProposal(before, toc).value());
            QCOMPARE(status(w), shown(toc.reason));

            click(w, "ctrl_btnNext");
            QVERIFY2(w.currentPage() == 2, qPrintable(QString::fromStdString(book.id) + ": " + status(w)));
            auto* list = control<QTreeWidget>(w, "ctrl_treeChapters");
            QCOMPARE(list->topLevelItem(0)->text(0).trimmed(), QString::fromStdString(book.name));
            QCOMPARE(list->topLevelItemCount(), static_cast<int>(book.chapterTitles.size()) + 1);
            QCOMPARE(list->topLevelItem(1)->text(0), QString::fromStdString(book.chapterTitles.front()));
            QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(0),
                     QString::fromStdString(book.chapterTitles.back()));
            click(w, "ctrl_btnNext");
            QCOMPARE(w.currentPage(), 3);

            const RuleSet chosen = w.currentRules();
            const RuleProposal chapter = suggestChapterRules(
                {list->topLevelItem(1)->text(2).toStdString(), list->topLevelItem(2)->text(2).toStdString()},
                book.code, 5, 0);
            QVERIFY2(chapter.found(), chapter.reason.c_str());
            click(w, "ctrl_btnTextSuggest");
            QCOMPARE(w.currentRules(), withProposal(chosen, chapter).value());
            QCOMPARE(status(w), shown(chapter.reason));
            click(w, "ctrl_btnNext");
            QVERIFY2(w.currentPage() == 4, qPrintable(QString::fromStdString(book.id) + ": " + status(w)));
            const QString text = control<QTextEdit>(w, "ctrl_textTest")->toPlainText();
            QVERIFY(!text.contains(QStringLiteral("未能捕获到章节正文！")));
            const QString firstLine =
                QString::fromStdString(site.chapterText(book.id, 0)).section('\n', 0, 0);
            QVERIFY2(text.contains(firstLine.left(12)), qPrintable(firstLine));
            gui::verifyPrompterDrained(f.prompter);
        }
    }

    void nothingFitsChangesNoField() {
        test::HttpServer server;
        serveTextlessBook(server);
        server.start();
        gui::GuiFolder f;
        captureTask w(f.ctx);
        openRulePage(w, server.url("/empty.html"));
        control<QComboBox>(w, "ctrl_cbbDirTagName")->setCurrentText(QStringLiteral("li"));
        const RuleSet typed = w.currentRules();
        {
            // No chapter chosen yet (in preset-edit mode every page is open before any test): nothing
            // to read.
            SiteRow preset;
            preset.name = "空站";
            preset.url = server.url("/empty.html");
            preset.domain = getDomainFromeUrl(preset.url);
            auto id = insertWebSite(f.ctx.folder, preset, RuleSet{});
            QVERIFY(id.ok());
            captureTask edit(f.ctx, *id, nullptr);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            auto* tabs = control<QTabWidget>(edit, "ctrl_notebook")->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
            const int requests = server.requestCount();
            click(edit, "ctrl_btnTextSuggest");
            QVERIFY2(status(edit).contains(QStringLiteral("请先在【目录页测试】中选中一个章节")),
                     qPrintable(status(edit)));
            QCOMPARE(server.requestCount(), requests);
        }
        click(w, "ctrl_btnDirSuggest");
        QCOMPARE(w.currentRules(), typed);
        QVERIFY2(status(w).contains(QStringLiteral("无法推荐目录规则")), qPrintable(status(w)));

        // The contents of a book whose chapters hold no text: the chapter proposal says so.
        control<QLineEdit>(w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(server.url("/book/index.html")));
        click(w, "ctrl_btnDirSuggest");
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 2);
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);
        control<QLineEdit>(w, "ctrl_entryTextValue")->setText(QStringLiteral("mine"));
        const RuleSet before = w.currentRules();
        click(w, "ctrl_btnTextSuggest");
        QCOMPARE(w.currentRules(), before);
        QVERIFY2(status(w).contains(QStringLiteral("无法推荐章节规则")), qPrintable(status(w)));
        gui::verifyPrompterDrained(f.prompter);
    }

    // The proposal runs off the GUI thread: events are handled meanwhile, and closing then is safe.
    void windowAnswersWhileProposingAndMayClose() {
        demo::DemoSite site(demo::DemoOptions{1500, 0, 0});
        QVERIFY(site.start() > 0);
        gui::GuiFolder f;
        auto* w = new captureTask(f.ctx);
        openRulePage(*w, site.url(site.books()[0].tocPath));
        w->show();
        const RuleSet before = w->currentRules();
        f.prompter.queueAnswer(Answer::Yes);  // really close
        bool busyMeanwhile = false;
        // Runs inside the proposal's wait, as the next event the window handles.
        QTimer::singleShot(0, w, [&] {
            busyMeanwhile = w->isBusy();
            w->close();
        });
        click(*w, "ctrl_btnDirSuggest");
        QVERIFY(busyMeanwhile);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->currentRules(), before);
        gui::verifyPrompterDrained(f.prompter);
        delete w;
    }
};

QTEST_MAIN(CaptureTaskSuggestTest)
#include "capture_task_suggest_test.moc"
