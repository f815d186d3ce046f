// 请求设置 as the user reaches it: opened from the wizard and from the site manager's menu, a header, a
// proxy and 浏览器渲染 set by clicking and typing, kept with the preset and the task, and used by every
// fetch afterwards: the wizard's tests, the editor's contents and the task window's capture, against a
// site that refuses a request without the header and writes its chapter text by script.

#include "demo_site/demo_books.h"
#include "demo_site/demo_site.h"
#include "dialogs/request_dialog.h"
#include "editor/window/create_task.h"
#include "engine/url.h"
#include "gui/emphasis.h"
#include "gui/status_view.h"
#include "sites/window/web_site_manager.h"
#include "storage/preset_store.h"
#include "storage/request_store.h"
#include "storage/settings.h"
#include "storage/site_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/http_proxy.h"
#include "support/http_server.h"
#include "tasks/capture_runner.h"
#include "tasks/window/task_window.h"
#include "tasks/zip_writer.h"
#include "wizard/window/capture_task.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <atomic>
#include <fstream>
#include <sstream>

using namespace tomewick;

namespace {

constexpr int kChapters = 3;
const char* const kHeader = "X-Reader";
const char* const kHeaderValue = "night-owl";

std::string chapterText(int i) {
    return "夜航第" + std::to_string(i) + "章的正文，由页面脚本取来写入。";
}

// A book that answers only a request carrying the header; its chapter pages leave the text element
// empty and a script fills it from JSON, which also wants the header.
struct GuardedScriptSite {
    test::HttpServer server;
    std::atomic<int> refused{0};
    std::atomic<int> answered{0};

    GuardedScriptSite() {
        auto guard = [this](const httplib::Request& req, httplib::Response& res, const std::string& type,
                            const std::string& body) {
            if (req.get_header_value(kHeader) != kHeaderValue) {
                ++refused;
                res.status = 403;
                res.set_content("<html><body>forbidden</body></html>", "text/html");
                return;
            }
            ++answered;
            res.set_content(body, type);
        };
        server.server().Get("/book/index.html", [guard](const httplib::Request& req, httplib::Response& res) {
            std::string html =
                "<html><head><meta charset=\"utf-8\"><title>夜航书</title></head><body>"
                "<h1>夜航书</h1><dl>";
            for (int i = 1; i <= kChapters; ++i) {
                html += "<dd><a href=\"" + std::to_string(i) + ".html\">第" + std::to_string(i) + "章 夜航" +
                        std::to_string(i) + "</a></dd>";
            }
            guard(req, res, "text/html; charset=utf-8", html + "</dl></body></html>");
        });
        // The same list written by a script, as a contents page that only a browser shows whole.
        server.server().Get("/book/list.html", [guard](const httplib::Request& req, httplib::Response& res) {
            guard(req, res, "text/html; charset=utf-8",
                  "<html><head><meta charset=\"utf-8\"><title>夜航书</title></head><body><h1>夜航书</h1>"
                  "<dl id=\"list\"></dl><script>for (var i = 1; i <= " +
                      std::to_string(kChapters) +
                      "; ++i) { document.getElementById('list').innerHTML += '<dd><a href=\"' + i + "
                      "'.html\">第' + i + '章 夜航' + i + '</a></dd>'; }</script></body></html>");
        });
        server.server().Get(R"(/book/(\d+)\.html)", [guard](const httplib::Request& req,
                                                            httplib::Response& res) {
            const std::string n = req.matches[1];
            guard(req, res, "text/html; charset=utf-8",
                  "<html><head><meta charset=\"utf-8\"><title>第" + n + "章</title></head><body><h1>第" + n +
                      "章 夜航" + n + "</h1><div id=\"content\"></div><script>fetch('/book/api/" + n +
                      ".json').then(function (r) { return r.json(); }).then(function (d) {"
                      " document.getElementById('content').textContent = d.text; });</script></body></html>");
        });
        server.server().Get(R"(/book/api/(\d+)\.json)",
                            [guard](const httplib::Request& req, httplib::Response& res) {
                                guard(req, res, "application/json; charset=utf-8",
                                      "{\"text\":\"" + chapterText(std::stoi(req.matches[1])) + "\"}");
                            });
        server.start();
    }
    std::string toc() const { return server.url("/book/index.html"); }
};

struct MainLink : MainWindowLink {
    std::vector<std::int64_t> added;
    void addTaskToMainWindow(std::int64_t task_id, int) override { added.push_back(task_id); }
    void openTaskWindow(std::int64_t) override {}
    void setTaskInfo(std::int64_t, int) override {}
    void refreshTask(std::int64_t) override {}
};

void click(QWidget& w, const char* name) {
    auto* button = gui::control<QPushButton>(w, name);
    if (!button->isEnabled()) {
        qFatal("%s is disabled", name);
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void choose(QComboBox* box, int index) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex entry = view->model()->index(index, 0);
    view->scrollTo(entry);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    if (box->currentIndex() != index) {
        qFatal("entry %d of %s was not chosen", index, qPrintable(box->objectName()));
    }
}

// What the user does in the dialog once it is up: the header typed into the header lines, the proxy into
// its field, the render mode chosen from its list, 确定 pressed. Runs from the event loop the dialog's
// exec() turns.
void fillRequestDialogWhenShown(QObject* context, const QString& proxy, int render, bool& filled,
                                const QString& header = QStringLiteral("%1: %2").arg(
                                    QString::fromUtf8(kHeader), QString::fromUtf8(kHeaderValue))) {
    QTimer::singleShot(0, context, [proxy, render, header, &filled] {
        auto* dialog = qobject_cast<requestSettings*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no request settings dialog");
            return;
        }
        if (!header.isEmpty()) {
            auto* headers = gui::control<QPlainTextEdit>(*dialog, "ctrl_txtHeaders");
            headers->setFocus();
            QTest::keyClicks(headers, header);
        }
        if (!proxy.isEmpty()) {
            auto* proxyField = gui::control<QLineEdit>(*dialog, "ctrl_entProxy");
            proxyField->setFocus();
            QTest::keyClicks(proxyField, proxy);
        }
        choose(gui::control<QComboBox>(*dialog, "ctrl_cbbRender"), render);
        QTest::mouseClick(gui::control<QPushButton>(*dialog, "ctrl_btnOk"), Qt::LeftButton);
        filled = true;
    });
}

// The written book's text: every chapter file of a folder, every entry of an EPUB or ZIP, else the file.
std::string bookText(const std::string& file) {
    std::string text;
    if (std::filesystem::is_directory(file)) {
        for (const auto& entry : std::filesystem::directory_iterator(file)) {
            text += bookText(entry.path().string());
        }
        return text;
    }
    if (auto entries = readZipArchive(file)) {
        for (const auto& e : *entries) {
            text += e.data;
        }
        return text;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

class RequestSettingsFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    // From the wizard to a captured book: every request the site sees went through the proxy with the
    // header, and the chapter text is the one the page's script wrote.
    void setInTheWizardAndUsedToTheLastChapter() {
        GuardedScriptSite site;
        test::HttpProxy proxy;
        QVERIFY(proxy.start());
        gui::GuiFolder f;
        MainLink main;
        f.ctx.mainWindow = &main;
        const QString proxyUrl = QString::fromStdString(proxy.url());

        captureTask w(f.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClicks(gui::control<QLineEdit>(w, "ctrl_entryUrl"), QString::fromStdString(site.toc()));
        bool filled = false;
        fillRequestDialogWhenShown(&w, proxyUrl, RENDER_CHAPTERS, filled);
        click(w, "ctrl_btnRequest");
        QVERIFY(filled);
        QVERIFY2(stripEmphasis(w.statusLine()->toPlainText()).contains(QStringLiteral("请求设置已更改")),
                 qPrintable(w.statusLine()->toPlainText()));

        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 1);
        choose(gui::control<QComboBox>(w, "ctrl_cbbDirRules"), 0);  // dd links, text in div id=content
        click(w, "ctrl_btnDirTest");
        QVERIFY2(w.currentPage() == 2, qPrintable(w.statusLine()->toPlainText()));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeChapters")->topLevelItemCount(), kChapters + 1);
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 4);
        // Only a rendered page holds the text its script fetched.
        const QString shown = gui::control<QTextEdit>(w, "ctrl_textTest")->toPlainText();
        QVERIFY2(shown.contains(QString::fromStdString(chapterText(1))), qPrintable(shown));

        click(w, "ctrl_btnSaveRule");
        // The summary of what the preset keeps names the request settings too.
        QVERIFY2(
            gui::control<QTextEdit>(w, "ctrl_textSummary")
                ->toPlainText()
                .contains(QStringLiteral("请求设置： 浏览器渲染：章节页 请求头：1个 代理：%1").arg(proxyUrl)),
            qPrintable(gui::control<QTextEdit>(w, "ctrl_textSummary")->toPlainText()));
        gui::control<QComboBox>(w, "ctrl_cbbSiteName")->setCurrentText(QStringLiteral("夜航站"));
        click(w, "ctrl_btnSaveRule");
        auto sites = loadSites(f.ctx.folder);
        QCOMPARE(sites->size(), std::size_t{1});
        const RequestProfile preset = readPresetRequest(f.ctx.folder, sites->front().id);
        QCOMPARE(preset.headers.size(), std::size_t{1});
        QCOMPARE(preset.headers[0].name, std::string(kHeader));
        QCOMPARE(preset.headers[0].value, std::string(kHeaderValue));
        QCOMPARE(preset.proxy, proxy.url());
        QCOMPARE(preset.render, static_cast<int>(RENDER_CHAPTERS));

        // 生成任务: the editor reads the contents with the same settings and stores them with the task.
        w.setEditorOpener([&](createTask& editor) {
            editor.show();
            auto* list = editor.findChild<QTreeView*>("ctrl_treeChapters");
            QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() == kChapters, 20000);
            QTest::mouseClick(gui::control<QPushButton>(editor, "ctrl_btnSave"), Qt::LeftButton);
        });
        click(w, "ctrl_btnNext");
        QCOMPARE(main.added.size(), std::size_t{1});
        const std::int64_t task = main.added.front();
        QCOMPARE(readTaskRequest(f.ctx.folder, task), preset);

        // The task window's capture: fetched contents, rendered chapters, all through the proxy.
        TaskStart window(f.ctx, task, false, CAPTURE_SMART);
        window.exec();  // the automatic mode finishes the window by itself
        QVERIFY(window.isOK());
        auto stored = loadTask(f.ctx.folder, task);
        QVERIFY(stored.ok());
        const std::string book = bookText(stored->filename);
        for (int i = 1; i <= kChapters; ++i) {
            QVERIFY2(book.find(chapterText(i)) != std::string::npos, qPrintable(QString::number(i)));
        }
        QCOMPARE(site.refused.load(), 0);
        QVERIFY(site.answered.load() >= 1 + 3 * kChapters);
        // Every request the site answered came through the proxy.
        QCOMPARE(proxy.forwarded(), site.server.requestCount());
        gui::verifyPrompterDrained(f.prompter);
    }

    // The site manager's menu opens the same dialog on a preset; what is set there is the preset's, and
    // the wizard opened on the preset reads the site with it.
    void setInTheSiteManagerAndUsedByTheWizard() {
        GuardedScriptSite site;
        test::HttpProxy proxy;
        QVERIFY(proxy.start());
        gui::GuiFolder f;
        SiteRow row;
        row.name = "夜航站";
        row.code = "UTF-8";
        row.url = site.toc();
        row.domain = getDomainFromeUrl(row.url);
        RuleSet rules;
        for (const auto& [key, value] : demo::demoDdBookRules(1)) {
            QVERIFY(rules.set(key, value).ok());
        }
        auto id = insertWebSite(f.ctx.folder, row, rules);
        QVERIFY(id.ok());

        WebSiteManager manager(f.ctx);
        manager.show();
        QMenu* menu =
            manager.preparedPopupMenu(gui::control<QTreeWidget>(manager, "ctrl_treeSites")->topLevelItem(0));
        QAction* settings = nullptr;
        for (QAction* a : menu->actions()) {
            settings = a->text() == QString::fromUtf8(STR_REQUEST_SETTINGS) ? a : settings;
        }
        QVERIFY(settings);
        bool filled = false;
        fillRequestDialogWhenShown(&manager, QString::fromStdString(proxy.url()), RENDER_BOTH, filled);
        settings->trigger();
        QVERIFY(filled);
        const RequestProfile preset = readPresetRequest(f.ctx.folder, *id);
        QCOMPARE(preset.headers.size(), std::size_t{1});
        QCOMPARE(preset.proxy, proxy.url());
        QCOMPARE(preset.render, static_cast<int>(RENDER_BOTH));

        // The wizard finds the preset by its address and reads the contents, rendered, with it; so does
        // the editor it hands the task to. Only a browser sees this list.
        MainLink main;
        f.ctx.mainWindow = &main;
        captureTask w(f.ctx);
        w.show();
        QTest::keyClicks(gui::control<QLineEdit>(w, "ctrl_entryUrl"),
                         QString::fromStdString(site.server.url("/book/list.html")));
        f.prompter.queueAnswer(Answer::Yes);  // 查询预设网站: take its rules
        click(w, "ctrl_btnQuery");
        click(w, "ctrl_btnNext");
        click(w, "ctrl_btnDirTest");
        QVERIFY2(w.currentPage() == 2, qPrintable(w.statusLine()->toPlainText()));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeChapters")->topLevelItemCount(), kChapters + 1);
        click(w, "ctrl_btnNext");
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 4);
        int listed = -1;
        w.setEditorOpener([&](createTask& editor) {
            editor.show();
            auto* list = editor.findChild<QTreeView*>("ctrl_treeChapters");
            QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 20000);
            listed = list->model()->rowCount();
        });
        click(w, "ctrl_btnNext");
        QCOMPARE(listed, kChapters);
        QCOMPARE(site.refused.load(), 0);
        QVERIFY(proxy.forwarded() >= 1);
        QCOMPARE(proxy.forwarded(), site.server.requestCount());
        gui::verifyPrompterDrained(f.prompter);
    }

    // 自动识别 on a chapter whose text a script writes: the status says the text may be built by scripts
    // and offers 浏览器渲染; with 章节页 rendered the same press finds the rule, without that note.
    void autoDetectOnAScriptedChapterOffersRendering() {
        demo::DemoOptions options;
        options.guardedBooks = true;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        gui::GuiFolder f;
        captureTask w(f.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClicks(gui::control<QLineEdit>(w, "ctrl_entryUrl"),
                         QString::fromStdString(site.url("/script/index.html")));
        click(w, "ctrl_btnNext");
        choose(gui::control<QComboBox>(w, "ctrl_cbbDirRules"), 0);
        click(w, "ctrl_btnDirTest");
        QCOMPARE(w.currentPage(), 2);
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);
        auto status = [&w] { return stripEmphasis(w.statusLine()->toPlainText()); };
        click(w, "ctrl_btnTextSuggest");
        QVERIFY2(status().contains(QStringLiteral("正文可能由脚本生成")), qPrintable(status()));
        QVERIFY2(status().contains(QStringLiteral("浏览器渲染")), qPrintable(status()));

        bool filled = false;
        fillRequestDialogWhenShown(&w, QString(), RENDER_CHAPTERS, filled, QString());
        click(w, "ctrl_btnRequest");
        QVERIFY(filled);
        click(w, "ctrl_btnTextSuggest");
        QVERIFY2(!status().contains(QStringLiteral("脚本")), qPrintable(status()));
        QCOMPARE(gui::control<QLineEdit>(w, "ctrl_entryTextValue")->text(), QStringLiteral("content"));
        // A rule that misses on the rendered page is just a rule that misses: rendering was done already.
        auto* value = gui::control<QLineEdit>(w, "ctrl_entryTextValue");
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("missing"));
        click(w, "ctrl_btnTextTest");
        QVERIFY2(status().contains(QStringLiteral("missing")), qPrintable(status()));
        QVERIFY2(!status().contains(QStringLiteral("脚本生成")), qPrintable(status()));
        gui::verifyPrompterDrained(f.prompter);
    }

    // The proxy of the settings carries the wizard's and the editor's fetches when the site's request
    // settings name none, as it carries the task's.
    void theSettingsProxyCarriesTheWizardAndTheEditor() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        test::HttpProxy proxy;
        QVERIFY(proxy.start());
        gui::GuiFolder f;
        MainLink main;
        f.ctx.mainWindow = &main;
        Settings settings = loadSettings(f.ctx.folder);
        settings.Proxy = proxy.url();
        QVERIFY(saveSettings(f.ctx.folder, settings));
        f.ctx.settings = settings;

        captureTask w(f.ctx);
        w.show();
        QTest::keyClicks(gui::control<QLineEdit>(w, "ctrl_entryUrl"),
                         QString::fromStdString(site.url(site.books()[0].tocPath)));
        click(w, "ctrl_btnNext");
        choose(gui::control<QComboBox>(w, "ctrl_cbbDirRules"), 0);
        click(w, "ctrl_btnDirTest");
        QCOMPARE(w.currentPage(), 2);
        const int byWizard = proxy.forwarded();
        QVERIFY(byWizard >= 1);
        QCOMPARE(byWizard, site.requestCount());
        click(w, "ctrl_btnNext");
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 4);
        w.setEditorOpener([&](createTask& editor) {
            editor.show();
            auto* list = editor.findChild<QTreeView*>("ctrl_treeChapters");
            QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 20000);
        });
        click(w, "ctrl_btnNext");
        QVERIFY(proxy.forwarded() > byWizard + 1);
        QCOMPARE(proxy.forwarded(), site.requestCount());
        gui::verifyPrompterDrained(f.prompter);
    }

    // A task made without rendering whose chapters turn out to be written by script: 请求设置 in its task
    // window switches the task to 章节页 rendered, and the next start reads every chapter.
    void setInTheTaskWindowForTheNextStart() {
        demo::DemoOptions options;
        options.guardedBooks = true;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        demo::DemoBook book;
        for (const auto& b : site.books()) {
            book = b.id == "script" ? b : book;
        }
        gui::GuiFolder f;
        test::SampleTask sample;
        sample.name = book.name;
        sample.url = site.url(book.tocPath);
        sample.rules = test::demoRuleList(book);
        for (std::size_t i = 0; i < book.chapterTitles.size(); ++i) {
            sample.chapterUrls.push_back(site.url("/script/" + std::to_string(i + 1) + ".html"));
        }
        const std::int64_t id = f.stored(sample);
        const auto chapters = static_cast<std::int64_t>(book.chapterTitles.size());

        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.show();
        click(window, "ctrl_btnMulti");  // read as sent, every chapter page has an empty text element
        QCOMPARE(loadTaskCount(f.ctx.folder, id)->complete, 0);
        bool filled = false;
        fillRequestDialogWhenShown(&window, QString(), RENDER_CHAPTERS, filled, QString());
        click(window, "ctrl_btnRequest");
        QVERIFY(filled);
        QCOMPARE(readTaskRequest(f.ctx.folder, id).render, static_cast<int>(RENDER_CHAPTERS));
        QVERIFY2(stripEmphasis(gui::control<StatusView>(window, "ctrl_textProgress")->toPlainText())
                     .contains(QStringLiteral("请求设置已保存")),
                 qPrintable(gui::control<StatusView>(window, "ctrl_textProgress")->toPlainText()));
        click(window, "ctrl_btnMulti");
        QCOMPARE(loadTaskCount(f.ctx.folder, id)->complete, chapters);
        click(window, "ctrl_btnClose");
        gui::verifyPrompterDrained(f.prompter);
    }
};

QTEST_MAIN(RequestSettingsFlowTest)
#include "request_settings_flow_test.moc"
