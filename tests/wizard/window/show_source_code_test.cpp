// The source viewer against the demo site: loading, tidy tools, searches, the rule's marks and the
// tag picked under the pointer.

#include "wizard/window/show_source_code.h"
#include "demo_site/demo_site.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"
#include "wizard/source_search.h"
#include "wizard/source_tools.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using namespace tomewick;
using tomewick::gui::GuiFolder;

namespace {

// The wizard's side of the viewer, as the wizard implements it.
struct Receiver : SourceCodeReceiver {
    struct Tag {
        int type, model;
        QString name, attribute, value;
    };
    QList<Tag> tags;
    int closed = 0;
    void receiveTagInfo(int type, int model, const QString& name, const QString& attribute,
                        const QString& value) override {
        tags.append({type, model, name, attribute, value});
    }
    void sourceViewerClosed() override { ++closed; }
    QStringList notes;
    QList<bool> busy;
    void sourceViewerNote(const QString& text) override { notes << text; }
    std::function<void(bool)> onBusy;
    void sourceViewerBusy(bool b) override {
        busy << b;
        if (onBusy) {
            onBusy(b);
        }
    }
};

// A page that answers only when the test lets it (or after half a minute).
struct HeldPage {
    test::HttpServer server;
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    HeldPage() {
        server.server().Get("/held.html", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
            res.set_content("<html><body><p>late</p></body></html>", "text/html");
        });
        server.start();
    }
    ~HeldPage() { release(); }
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }
    QString url() const { return QString::fromStdString(server.url("/held.html")); }
};

}  // namespace

class ShowSourceCodeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<demo::DemoSite> site;
    Receiver receiver;
    QPointer<showSourceCode> viewer;

    QString tocUrl() const { return QString::fromStdString(site->url(site->books().front().tocPath)); }
    QString chapterUrl() const {
        return QString::fromStdString(site->url("/" + site->books().front().id + "/1.html"));
    }

    // The viewer shows first and loads once the event loop runs: wait for the load's end.
    showSourceCode* open(const QString& url, int kind, const ViewerRule& rule = {}) {
        viewer = new showSourceCode(f->ctx, url, kind, "自动检测", rule, &receiver);
        QSignalSpy loaded(viewer.data(), &showSourceCode::loadFinished);
        viewer->show();
        if (!loaded.wait(30000)) {
            qFatal("the viewer did not finish loading");
        }
        return viewer;
    }
    QPlainTextEdit* text() const { return gui::control<QPlainTextEdit>(*viewer, "ctrl_textCode"); }
    QString status() const { return gui::control<QTextEdit>(*viewer, "ctrl_status")->toPlainText(); }
    QString marked(const QPair<int, int>& m) const { return text()->toPlainText().mid(m.first, m.second); }
    void click(const char* name) { gui::control<QToolButton>(*viewer, name)->click(); }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<GuiFolder>();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
        receiver = Receiver{};
    }
    void cleanup() {
        delete viewer.data();
        QVERIFY2(f->prompter.unexpected().isEmpty(), qPrintable(f->prompter.unexpected().join("; ")));
        site.reset();
        f.reset();
    }

    void loadsThePageAndMarksTheCurrentRule() {
        const auto& book = site->books().front();
        open(tocUrl(), 0, ViewerRule{0, "dd", "", "", 0});
        QVERIFY(viewer->loaded());
        QCOMPARE(viewer->windowTitle(), "查看HTML源代码——【目录页】" + tocUrl());
        QVERIFY(text()->toPlainText().contains(QString::fromStdString(book.chapterTitles.front())));
        QVERIFY(status().startsWith("【目录页】的网页源代码已成功加载"));
        // The rule's elements, each from <dd> to </dd>, one per chapter.
        const auto rule = viewer->ruleMarks();
        QCOMPARE(rule.size(), static_cast<int>(book.chapterTitles.size()));
        for (const auto& m : rule) {
            QVERIFY2(marked(m).startsWith("<dd><a href=") && marked(m).endsWith("</a></dd>"),
                     qPrintable(marked(m)));
        }
        QVERIFY(status().contains(QString("当前规则在本页选中 %1 处").arg(rule.size())));
        // A changed rule marks anew; an incomplete one marks nothing.
        viewer->setCurrentRule(ViewerRule{3, "div", "id", "list", 0});
        QCOMPARE(viewer->ruleMarks().size(), 1);
        QVERIFY(marked(viewer->ruleMarks().front()).startsWith("<div id=\"list\">"));
        QCOMPARE(status(), QString("当前规则在本页选中 1 处，已用绿色底纹标出。"));
        // A rule that selects nothing says at which step.
        viewer->setCurrentRule(ViewerRule{3, "div", "class", "list", 0});
        QVERIFY(viewer->ruleMarks().isEmpty());
        QCOMPARE(
            status(),
            QString(
                "当前规则在本页没有选中任何内容：找到2个带class属性的<div>标签，但没有一个的值是“list”。"));
        viewer->setCurrentRule(ViewerRule{3, "div", "id", "", 0});
        QVERIFY(viewer->ruleMarks().isEmpty());
    }

    void aPageThatDidNotLoadIsAFailure_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("404") << "/no-such-book/index.html"
                             << "（服务器返回 404）";
        QTest::newRow("refused") << ""
                                 << "";
    }
    void aPageThatDidNotLoadIsAFailure() {
        QFETCH(QString, path);
        QFETCH(QString, why);
        f->ctx.settings.TryTime = 0;
        open(tocUrl(), 0);
        const QString before = text()->toPlainText();
        QVERIFY(viewer->loaded());
        // A port nobody listens on when there is no path.
        const QString bad = path.isEmpty() ? QString("http://127.0.0.1:1/index.html")
                                           : QString::fromStdString(site->url(path.toStdString()));
        viewer->reloadHtmlCode(bad, 1);
        QVERIFY(!viewer->loaded());
        QCOMPARE(status(), "打开链接错误，请检查“" + bad + "”链接是否正确！" + why);
        QCOMPARE(text()->toPlainText(), before);
        QVERIFY(viewer->windowTitle().contains("【章节页】"));
    }

    void reduceRemovesHeadAndScriptsForGood() {
        open(chapterUrl(), 1);
        QVERIFY(text()->toPlainText().contains("<script>"));
        click("ctrl_btnReduce");
        QCOMPARE(status(), QString("已清除掉 2 处无用的代码段！"));
        const QString reduced = text()->toPlainText();
        QVERIFY(!reduced.contains("<script", Qt::CaseInsensitive));
        QVERIFY(!reduced.contains("<head", Qt::CaseInsensitive));
        QVERIFY(reduced.contains("<div id=\"content\">"));
        text()->undo();
        QCOMPARE(text()->toPlainText(), reduced);
        click("ctrl_btnReduce");
        QCOMPARE(status(), QString("已清除掉 0 处无用的代码段！"));
    }

    void searchMarksInRed_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regular");
        QTest::addColumn<int>("marks");
        QTest::addColumn<QString>("status");
        QTest::newRow("plain is case sensitive")
            << "DIV" << false << 0 << "已匹配到 0 处关键字或表达式并标记为红色。";
        QTest::newRow("regular ignores case") << "DIV" << true << -1 << "";
        QTest::newRow("empty matches only")
            << "(?=<div)" << true << 0
            << "已匹配到 0 处关键字或表达式并标记为红色。（表达式只匹配到空文本，没有可标记的内容）";
        QTest::newRow("empty matches past the limit")
            << ".*?" << true << 0
            << QString("已匹配到 0 处关键字或表达式并标记为红色。（匹配过多，只标记了前 %1 处）")
                   .arg(INT_MAX_SOURCE_MARKS);
        QTest::newRow("marks capped")
            << "." << true << static_cast<int>(INT_MAX_SOURCE_MARKS)
            << QString("已匹配到 %1 处关键字或表达式并标记为红色。（匹配过多，只标记了前 %1 处）")
                   .arg(INT_MAX_SOURCE_MARKS);
        QTest::newRow("bad expression") << "(<div" << true << 0 << "正则表达式有误，未能查找：";
    }
    void searchMarksInRed() {
        QFETCH(QString, pattern);
        QFETCH(bool, regular);
        QFETCH(int, marks);
        QFETCH(QString, status);
        open(chapterUrl(), 1);
        // Longer than the limit of marks.
        QString page = text()->toPlainText();
        while (page.size() <= static_cast<int>(INT_MAX_SOURCE_MARKS)) {
            page += page;
        }
        viewer->searchPatter(page, "", 0);
        if (marks < 0) {
            marks = static_cast<int>(page.count("div", Qt::CaseInsensitive));
        }
        auto* find = gui::control<QComboBox>(*viewer, "ctrl_cmbFind");
        find->setEditText(pattern);
        gui::control<QCheckBox>(*viewer, "ctrl_chkRegular")->setChecked(regular);
        QTest::keyClick(find->lineEdit(), Qt::Key_Return);
        QCOMPARE(viewer->marks().size(), marks);
        if (!status.isEmpty()) {
            QVERIFY2(this->status().startsWith(status), qPrintable(this->status()));
        } else {
            QCOMPARE(this->status(), QString("已匹配到 %1 处关键字或表达式并标记为红色。").arg(marks));
        }
        for (const auto& m : viewer->marks()) {
            QVERIFY(m.second > 0);
        }
        QCOMPARE(text()->toPlainText(), page);
    }

    void analysisTakesEachLinkOfTheSiteAlone() {
        open(tocUrl(), 0);
        // The header line holds two links; one mark across both would hide the chapter links' shape.
        QVERIFY(text()->toPlainText().contains("<a href=\"/\">演示小说网</a> <a href=\"/\">书架</a>"));
        click("ctrl_btnAnalysis");
        const auto marks = viewer->marks();
        const int anchors = static_cast<int>(text()->toPlainText().count("<a href="));
        // Every anchor but the one whose title is written over two lines: marks never span lines.
        QVERIFY(text()->toPlainText().contains("3.html\">第3章\n"));
        QCOMPARE(marks.size(), anchors - 1);
        for (const auto& m : marks) {
            QVERIFY2(marked(m).startsWith("<a href=") && marked(m).endsWith("</a>"), qPrintable(marked(m)));
            QVERIFY(!marked(m).contains("\n") && marked(m).count("</a>") == 1);
        }
        QCOMPARE(marked(marks.front()), QString("<a href=\"/\">演示小说网</a>"));
        QCOMPARE(status(),
                 QString("已匹配到 %1 处本站链接并标记为红色，请查看是否为关键代码。").arg(anchors - 1));
    }

    void pickedTagFillsTheRuleOfThePageKind_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("contents page") << 0;
        QTest::newRow("chapter page") << 1;
    }
    void pickedTagFillsTheRuleOfThePageKind() {
        QFETCH(int, kind);
        open(kind == 0 ? tocUrl() : chapterUrl(), kind);
        const QString page =
            "<body>\n<div class=\"read  box\" id=\"chapter-content-area\">正文</div>\n</body>";
        viewer->searchPatter(page, "正文", 0);
        QCOMPARE(text()->toPlainText(), page);

        QMenu* menu = viewer->buildTagMenu(static_cast<int>(page.indexOf("id=")));
        auto* tagName = gui::control<QAction>(*viewer, "ctrl_actTagName");
        auto* attrNames = gui::control<QMenu>(*viewer, "ctrl_menuAttrName");
        auto* attrValues = gui::control<QMenu>(*viewer, "ctrl_menuAttrValue");
        auto* tagAttrValues = gui::control<QMenu>(*viewer, "ctrl_menuTagAttrValue");
        QVERIFY(menu && tagName->isEnabled() && attrNames->isEnabled());
        QCOMPARE(text()->textCursor().selectedText(),
                 QString("<div class=\"read  box\" id=\"chapter-content-area\">"));
        auto labels = [](QMenu* m) {
            QStringList out;
            for (QAction* a : m->actions()) {
                out << a->text();
            }
            return out;
        };
        QCOMPARE(labels(attrNames), QStringList({"属性名:class", "属性名:id"}));
        QCOMPARE(labels(attrValues), QStringList({"class=\"read box\"", "id=\"chapter-co...\""}));
        QCOMPARE(labels(tagAttrValues),
                 QStringList({"<div class=\"read box\">", "<div id=\"chapter-co...\">"}));

        tagName->trigger();
        attrNames->actions().at(1)->trigger();
        attrValues->actions().at(0)->trigger();
        tagAttrValues->actions().at(1)->trigger();
        QCOMPARE(receiver.tags.size(), 4);
        const QList<std::tuple<int, QString, QString, QString>> expected = {
            {0, "div", "", ""},
            {1, "", "id", ""},
            {2, "", "class", "read box"},
            {3, "div", "id", "chapter-content-area"}};
        for (int i = 0; i < 4; ++i) {
            const auto& got = receiver.tags[i];
            QCOMPARE(got.type, kind);
            QCOMPARE(got.model, std::get<0>(expected[i]));
            QCOMPARE(got.name, std::get<1>(expected[i]));
            QCOMPARE(got.attribute, std::get<2>(expected[i]));
            QCOMPARE(got.value, std::get<3>(expected[i]));
        }
        QVERIFY2(status().startsWith(QString("已将当前选中的标签规则填写到任务导航窗口中的%1规则中。\n")
                                         .arg(kind == 0 ? "目录页" : "章节页")),
                 qPrintable(status()));
        // What the pick selects, said at once: the links of a contents rule, the text of a chapter rule.
        QCOMPARE(viewer->pickNote(),
                 kind == 0 ? QString("选中@10@1个链接。") : QString("正文@12@1字：正文。"));
        QCOMPARE(receiver.notes.last(), viewer->pickNote());
        // The picked rule is marked at once.
        QCOMPARE(viewer->ruleMarks().size(), 1);

        // A closing tag, or text, offers the tools only.
        viewer->buildTagMenu(static_cast<int>(page.indexOf("</div>")) + 2);
        QVERIFY(!tagName->isEnabled() && !attrNames->isEnabled() && !tagAttrValues->isEnabled());
        viewer->buildTagMenu(static_cast<int>(page.indexOf("正文")) + 1);
        QVERIFY(!tagName->isEnabled());
        // A tag without attributes: the name only.
        viewer->buildTagMenu(2);
        QVERIFY(tagName->isEnabled() && !attrNames->isEnabled());
        // The entry hands over this tag alone, not the ones of earlier menus.
        tagName->trigger();
        QCOMPARE(receiver.tags.size(), 5);
        QCOMPARE(receiver.tags.last().name, QString("body"));
    }

    void quickFindFillsTheFieldWithoutSearching_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::newRow("text") << 0
                              << "已将“快速定位章节正文部分”转换为正则表达式，后面的 200 "
                                 "为连续出现普通文本的个数，可根据情况修改。";
        QTest::newRow("links") << 1 << "已将“快速定位链接代码（目录常用）”转换为正则表达式。";
        QTest::newRow("titles") << 2
                                << "已将“快速定位章节关键字”转换为正则表达式，熟悉该表达式的可以手动修改。";
    }
    void quickFindFillsTheFieldWithoutSearching() {
        QFETCH(int, mode);
        QFETCH(QString, status);
        open(tocUrl(), 0);
        auto* find = gui::control<QComboBox>(*viewer, "ctrl_cmbFind");
        const QString patterns[] = {QString::fromUtf8(STR_SOURCE_TEXT_PATTERN),
                                    QString::fromStdString(sourceLinkPattern(tocUrl().toStdString())),
                                    QString::fromStdString(sourceChapterTitlePattern())};
        find->setCurrentIndex(mode);
        emit find->activated(mode);
        QCOMPARE(find->currentText(), patterns[mode]);
        QVERIFY(gui::control<QCheckBox>(*viewer, "ctrl_chkRegular")->isChecked());
        QCOMPARE(this->status(), status);
        QVERIFY(viewer->marks().isEmpty());
    }

    void tagAndAttributeSearches() {
        open(tocUrl(), 0);
        auto* tags = gui::control<QComboBox>(*viewer, "ctrl_cmbTagName");
        tags->setCurrentIndex(tags->findText("H系列"));  // as a choice from the list does
        emit tags->activated(tags->currentIndex());
        QCOMPARE(viewer->marks().size(), 1);
        QVERIFY(marked(viewer->marks().front()).startsWith("<h1>"));
        QCOMPARE(status(),
                 QString("已匹配到 1 个“<H系列>”标签及其内容，并标记为红色（存在嵌套时数量可能不正确）。"));
        auto* attrs = gui::control<QComboBox>(*viewer, "ctrl_cmbAttrName");
        attrs->setEditText("charset");
        QTest::keyClick(attrs->lineEdit(), Qt::Key_Return);
        QCOMPARE(viewer->marks().size(), 1);
        QCOMPARE(marked(viewer->marks().front()), QString("<meta charset=\"utf-8\">"));
        QCOMPARE(status(), QString("已匹配到 1 个标签中存在“charset”属性名，已标记为红色。"));
        // A name that is no pattern says so and marks nothing.
        tags->setEditText("(");
        QTest::keyClick(tags->lineEdit(), Qt::Key_Return);
        QVERIFY(viewer->marks().isEmpty());
        QVERIFY2(status().startsWith("标签名“(”不能用于查找："), qPrintable(status()));
    }

    void aSlowLoadSaysItRunsAndEscStopsIt() {
        HeldPage held;
        f->ctx.settings.TryTime = 0;
        viewer = new showSourceCode(f->ctx, held.url(), 0, "自动检测", {}, &receiver);
        QSignalSpy finished(viewer.data(), &showSourceCode::loadFinished);
        bool seenRunning = false;
        receiver.onBusy = [&](bool busy) {
            if (!busy) {
                return;
            }
            // Inside the load's wait: the line counts, what would start another waits, Esc stops it.
            QTimer::singleShot(0, viewer, [&] {
                seenRunning =
                    viewer->isLoading() &&
                    status().startsWith("正在获取【目录页】的网页源代码…（0秒），按 Esc 可停止。") &&
                    !gui::control<QToolButton>(*viewer, "ctrl_btnRefresh")->isEnabled() &&
                    viewer->cursor().shape() == Qt::BusyCursor;
                QTest::keyClick(viewer, Qt::Key_Escape);
            });
        };
        viewer->show();
        QVERIFY(finished.wait(30000));
        QVERIFY(seenRunning);
        QVERIFY(!viewer->isLoading());
        QVERIFY(viewer->isVisible());  // Esc stopped the fetch, not the window
        QCOMPARE(status(), QString("已停止获取【目录页】的网页源代码，可用【刷新】重新加载。"));
        QVERIFY(gui::control<QToolButton>(*viewer, "ctrl_btnRefresh")->isEnabled());
        QCOMPARE(receiver.busy, (QList<bool>{true, false}));
        // Esc once nothing loads closes the viewer.
        QTest::keyClick(viewer, Qt::Key_Escape);
        QCOMPARE(receiver.closed, 1);
        QTRY_VERIFY(viewer.isNull());
    }

    void closingDuringALoadStopsItFirst() {
        HeldPage held;
        f->ctx.settings.TryTime = 0;
        viewer = new showSourceCode(f->ctx, held.url(), 1, "自动检测", {}, &receiver);
        receiver.onBusy = [&](bool busy) {
            if (busy) {
                QTimer::singleShot(0, viewer, [&] { viewer->close(); });
            }
        };
        viewer->show();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.isNull(), 30000);
        QCOMPARE(receiver.closed, 1);
        QCOMPARE(receiver.busy, (QList<bool>{true, false}));
    }

    void closingTellsTheWizard() {
        open(tocUrl(), 0);
        viewer->close();
        QCOMPARE(receiver.closed, 1);
        QTRY_VERIFY(viewer.isNull());
    }
};

QTEST_MAIN(ShowSourceCodeTest)
#include "show_source_code_test.moc"
