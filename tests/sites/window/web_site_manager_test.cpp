// The preset site manager over a real program folder: order, filter, delete, edit, export and import.

#include "sites/window/web_site_manager.h"
#include "gui/list_helpers.h"
#include "gui/status_view.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/rule_set.h"
#include "storage/site_store.h"
#include "support/gui/gui_fixture.h"
#include "wizard/window/capture_task.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

using namespace tomewick;
namespace fs = std::filesystem;

class WebSiteManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;

    std::int64_t addPreset(const std::string& name, const std::string& note = {}) {
        SiteRow site;
        site.name = name;
        site.code = "UTF-8";
        site.textCode = "同目录页";
        site.domain = "http://" + name + ".example.com";
        site.url = site.domain + "/book/1/";
        site.note = note;
        site.sort = *countSites(f->ctx.folder) + 1;
        std::vector<SiteRule> rules;
        const RuleSet defaults;
        rules.reserve(std::size(STRS_RULES_DEFINE_NAMES));
        for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
            rules.emplace_back(std::string(info.key), defaults.get(info.key));
        }
        return *insertPresetSite(f->ctx.folder, site, rules);
    }
    std::vector<std::string> namesBySort() {
        std::vector<std::string> names;
        auto sites = loadSites(f->ctx.folder);
        for (const SiteRow& s : *sites) {
            names.push_back(s.name);
        }
        return names;
    }
    static QStringList listNames(const WebSiteManager& w) {
        QStringList names;
        for (int i = 0; i < gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItemCount(); ++i) {
            names << gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(i)->text(1);
        }
        return names;
    }
    static QString note(const WebSiteManager& w) {
        return gui::control<StatusView>(w, "ctrl_txtNote")->toPlainText();
    }
    static void select(WebSiteManager& w, const QList<int>& rows) {
        gui::control<QTreeWidget>(w, "ctrl_treeSites")->clearSelection();
        for (int r : rows) {
            gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(r)->setSelected(true);
        }
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void listsBySortAndShowsTheNote() {
        const std::int64_t a = addPreset("alpha", "第一行\n@1红字@1");
        addPreset("beta");
        QVERIFY(updateSiteSort(f->ctx.folder, {2, a}).ok());
        WebSiteManager w(f->ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("预设网站管理器"));
        QCOMPARE(listNames(w), (QStringList{QStringLiteral("beta"), QStringLiteral("alpha")}));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(1)->text(0),
                 QStringLiteral("2"));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(1)->text(2),
                 QStringLiteral("http://alpha.example.com"));
        QCOMPARE(note(w),
                 QStringLiteral("当前共有预设网站 2 个。本工具中所有预设网站列表的排序由当前排序决定！"));
        select(w, {1});
        QCOMPARE(note(w), QStringLiteral("备注：第一行\n红字"));
        gui::control<QTreeWidget>(w, "ctrl_treeSites")->clearSelection();
        QCOMPARE(note(w), QStringLiteral("备注：第一行\n红字"));  // an empty selection keeps the pane
    }

    void deleteRemovesExactlyTheSelected() {
        for (int i = 1; i <= 16; ++i) {
            addPreset("s" + std::to_string(i));
        }
        WebSiteManager w(f->ctx);
        select(w, {2, 14});  // ids 3 and 15
        f->prompter.queueAnswer(Answer::Cancel);
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeSites"), Qt::Key_Delete);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItemCount(), 16);
        f->prompter.queueAnswer(Answer::Yes);
        gui::control<QToolButton>(w, "ctrl_btnDelete")->click();
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("删除所选预设网站"));
        QCOMPARE(f->prompter.texts().last(),
                 QStringLiteral("是否确定要删除当前选中的预设网站？\n当前选中 2 个网站。"));
        QCOMPARE(note(w), QStringLiteral("已删除 2 个选中的预设网站，当前预设网站尚有 14 个！"));
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM WebSites WHERE id IN (3, 15)", {}, SYSTEM_DB), 0);
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM CaptureSetup WHERE site_id IN (3, 15)", {}, SYSTEM_DB), 0);
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM CaptureSetup", {}, SYSTEM_DB), 14 * 24);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(13)->text(0),
                 QStringLiteral("14"));
        gui::control<QTreeWidget>(w, "ctrl_treeSites")->clearSelection();
        w.onDeleteWebsites();
        QCOMPARE(note(w), QStringLiteral("请先选择要删除的预设网站！"));
    }

    void filterLocksTheOrder() {
        addPreset("alpha", "it's mine");
        addPreset("beta");
        addPreset("gamma");
        WebSiteManager w(f->ctx);
        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(QStringLiteral("it's"));
        QTest::keyClick(gui::control<QLineEdit>(w, "ctrl_txtKeyword"), Qt::Key_Return);
        QCOMPARE(listNames(w), (QStringList{QStringLiteral("alpha")}));
        QVERIFY(w.isSearchState());
        QCOMPARE(note(w),
                 QStringLiteral(
                     "共搜索到1个匹配的预设网站，在搜索状态不能对网站进行排序，刷新命令可恢复原列表。"));
        for (QToolButton* b :
             {gui::control<QToolButton>(w, "ctrl_btnTop"), gui::control<QToolButton>(w, "ctrl_btnUp"),
              gui::control<QToolButton>(w, "ctrl_btnDown"), gui::control<QToolButton>(w, "ctrl_btnBottom"),
              gui::control<QToolButton>(w, "ctrl_btnSort")}) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        }
        select(w, {0});
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeSites"), Qt::Key_Down, Qt::ControlModifier);
        QVERIFY(!w.isChangeSort());
        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(QStringLiteral("无此站"));
        gui::control<QToolButton>(w, "ctrl_btnSearch")->click();
        QCOMPARE(note(w), QStringLiteral("未能匹配到无此站关键字的网站，请修改关键字后重试！"));
        QVERIFY(w.isSearchState());
        // closing while filtered writes no order
        setDatabFromSQL(f->ctx.folder, "UPDATE WebSites SET sort = 10 - id");
        QVERIFY(w.close());
        QCOMPARE(namesBySort(), (std::vector<std::string>{"gamma", "beta", "alpha"}));
        WebSiteManager again(f->ctx);
        QVERIFY(gui::control<QToolButton>(again, "ctrl_btnSort")->isEnabled());
        QVERIFY(!again.isSearchState());
    }

    void movedOrderIsWrittenWhenClosingSaysYes() {
        addPreset("a");
        addPreset("b");
        addPreset("c");
        WebSiteManager w(f->ctx);
        w.show();
        w.onMoveTop();
        QCOMPARE(note(w), QStringLiteral("请先选择要置顶的预设网站！"));
        select(w, {2});
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeSites"), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(listNames(w), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(note(w), QStringLiteral("所选的预设网站置顶成功！"));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(0)->text(0),
                 QStringLiteral("1"));
        QVERIFY(w.isChangeSort());
        f->prompter.queueAnswer(Answer::No);
        QVERIFY(!w.close());
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("更新网站排序"));
        QCOMPARE(f->prompter.texts().last(), QStringLiteral("预设网站已发生排序变化，是否要保存当前排序？"));
        QVERIFY(w.isVisible());
        QCOMPARE(namesBySort(), (std::vector<std::string>{"a", "b", "c"}));
        f->prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(namesBySort(), (std::vector<std::string>{"c", "a", "b"}));
        QCOMPARE(f->prompter.shown().size(), 2);
    }

    void closingUnchangedWritesTheListOrder() {
        addPreset("a");
        addPreset("b");
        setDatabFromSQL(f->ctx.folder, "UPDATE WebSites SET sort = 7");
        WebSiteManager w(f->ctx);
        w.show();
        QVERIFY(w.close());
        auto rows = getDatabFromSQL(f->ctx.folder, "SELECT sort FROM WebSites ORDER BY id");
        QCOMPARE(sqlInt((*rows)[0][0]), 1);
        QCOMPARE(sqlInt((*rows)[1][0]), 2);
        QVERIFY(f->prompter.shown().isEmpty());
    }

    void editOpensTheWizardOnTheRow() {
        addPreset("a");
        const std::int64_t b = addPreset("b");
        WebSiteManager w(f->ctx);
        w.show();
        std::int64_t opened = -1;
        QString title;
        QTimer::singleShot(0, this, [&] {
            auto* wizard = qobject_cast<captureTask*>(QApplication::activeModalWidget());
            if (wizard) {
                opened = wizard->taskId();
                title = wizard->windowTitle();
                // what the wizard does after saving the preset
                w.showSiteNote(QStringLiteral("预设网站@1已更新@1"));
                w.setCurrentItemName(QStringLiteral("新名"));
                wizard->done(0);
            }
        });
        QTreeWidgetItem* row = gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(1);
        select(w, {1});
        emit gui::control<QTreeWidget>(w, "ctrl_treeSites")->itemDoubleClicked(row, 1);
        QCOMPARE(opened, b);
        QCOMPARE(title, QStringLiteral("编辑预设网站"));
        QCOMPARE(row->text(1), QStringLiteral("新名"));
        QCOMPARE(note(w), QStringLiteral("预设网站已更新"));
        QMenu* menu = w.preparedPopupMenu(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(0));
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("编辑预设网站"));
        QCOMPARE(menu->actions()[2]->text(), QStringLiteral("打开网站首页"));
        QCOMPARE(menu->actions()[3]->text(), QStringLiteral("打开参考链接"));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->selectedItems().size(), 1);
    }

    // A preset's cookies come from a cookies.txt chosen in the menu and stay readable only by the user;
    // a file that is not one is refused and keeps what was there.
    void cookiesOfAPresetAreImportedFromTheMenu() {
        const std::int64_t id = addPreset("alpha");
        WebSiteManager w(f->ctx);
        w.show();
        const fs::path good = f->dir.path() / "cookies.txt";
        test::writeBytes(
            good, "# Netscape HTTP Cookie File\n.alpha.example.com\tTRUE\t/\tFALSE\t0\tsid\tsecret-7\n");
        const fs::path bad = f->dir.path() / "page.html";
        test::writeBytes(bad, "<html></html>");
        QMenu* menu = w.preparedPopupMenu(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(0));
        QAction* import = nullptr;
        QAction* forget = nullptr;
        for (QAction* a : menu->actions()) {
            import = a->text() == QStringLiteral("导入 Cookie") ? a : import;
            forget = a->text() == QStringLiteral("清除 Cookie") ? a : forget;
        }
        QVERIFY(import && forget);
        f->prompter.queuePath(QString::fromStdString(good.string()));
        import->trigger();
        QVERIFY2(note(w).contains(QStringLiteral("导入1个 Cookie")), qPrintable(note(w)));
        QVERIFY(!note(w).contains(QStringLiteral("secret-7")));
        const fs::path kept = cookieFile(f->ctx.folder, CookieOwner::site(id));
        QCOMPARE(static_cast<int>(fs::status(kept).permissions() & fs::perms::all),
                 static_cast<int>(fs::perms::owner_read | fs::perms::owner_write));
        f->prompter.queuePath(QString::fromStdString(bad.string()));
        import->trigger();
        QVERIFY2(note(w).contains(QStringLiteral("未能导入")), qPrintable(note(w)));
        QCOMPARE(loadCookies(f->ctx.folder, CookieOwner::site(id)).size(), std::size_t{1});
        forget->trigger();
        QVERIFY(loadCookies(f->ctx.folder, CookieOwner::site(id)).empty());
    }

    // Export two, delete them, import them back while a filter is shown, then a file with a bad preset.
    void exportDeleteImportBack() {
        addPreset("keep");
        addPreset("one", "两行\n备注");
        addPreset("two");
        const fs::path file = f->dir.path() / "导出网站.ini";
        WebSiteManager w(f->ctx);
        w.show();
        select(w, {1, 2});
        f->prompter.queuePath(QString::fromStdString(file.string()));
        gui::control<QToolButton>(w, "ctrl_btnExport")->click();
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("指定导出文件路径"));
        QCOMPARE(note(w).left(note(w).indexOf(QStringLiteral("打开"))).trimmed(),
                 QStringLiteral("已成功将当前列表中的2个预设网站规则导出到“%1”文件中。")
                     .arg(QString::fromStdString(file.string())));
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtNote")->buttonLabels(),
                 QStringList{QStringLiteral("打开")});

        f->prompter.queueAnswer(Answer::Yes);
        w.onDeleteWebsites();
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItemCount(), 1);

        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(QStringLiteral("none-such"));
        w.onSearch();
        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(QStringLiteral("keep"));
        w.onSearch();
        QVERIFY(w.isSearchState());
        f->prompter.queuePath(QString::fromStdString(file.string()));
        gui::control<QToolButton>(w, "ctrl_btnImport")->click();
        QCOMPARE(f->prompter.titles().last(), QStringLiteral("指定导入文件"));
        QVERIFY(!w.isSearchState());
        QCOMPARE(listNames(w),
                 (QStringList{QStringLiteral("keep"), QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItem(2)->text(0),
                 QStringLiteral("3"));
        QCOMPARE(note(w), QStringLiteral("文件中共有2个预设网站，已成功导入2个。"));
        QCOMPARE(namesBySort(), (std::vector<std::string>{"keep", "one", "two"}));
        select(w, {1});
        QCOMPARE(note(w), QStringLiteral("备注：两行\n备注"));

        const fs::path bad = test::sourceDir() / "tests/sites/data/v3_without_content_attr_value.ini";
        f->prompter.queuePath(QString::fromStdString(bad.string()));
        w.onImportRules();
        QVERIFY2(note(w).startsWith(
                     QStringLiteral("文件中共有2个预设网站，已成功导入1个。存在错误规则的预设网站有1个，")),
                 qPrintable(note(w)));
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtNote")->buttonLabels(),
                 QStringList{QStringLiteral("打开")});
        QVERIFY(fs::exists(f->ctx.folder.errorFile()));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItemCount(), 4);

        f->prompter.queuePath(QString());  // a cancelled chooser does nothing
        w.onImportRules();
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeSites")->topLevelItemCount(), 4);
    }
};

QTEST_MAIN(WebSiteManagerTest)
#include "web_site_manager_test.moc"
