// The site manager's 检查 against the demo site: the selected presets (or all) checked, each row's 检查
// column showing the result and when, and a site that changed its layout naming the broken step.

#include "demo_site/demo_site.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "sites/window/web_site_manager.h"
#include "storage/site_store.h"
#include "storage/site_store_sample.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"

#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace tomewick;

class WebSiteManagerCheckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;
    std::unique_ptr<demo::DemoSite> site;

    std::int64_t addPreset(const std::string& bookId) {
        const demo::DemoBook& book = test::demoBook(bookId);
        SiteRow row;
        row.name = book.name + "网";
        row.code = book.code;
        row.textCode = "同目录页";
        row.url = site->url(book.tocPath);
        row.domain = row.url;
        row.sort = *countSites(f->ctx.folder) + 1;
        return *insertPresetSite(f->ctx.folder, row,
                                 std::vector<SiteRule>(book.rules.begin(), book.rules.end()));
    }
    static QTreeWidget* list(const WebSiteManager& w) {
        return gui::control<QTreeWidget>(w, "ctrl_treeSites");
    }
    static QString note(const WebSiteManager& w) {
        return gui::control<StatusView>(w, "ctrl_txtNote")->toPlainText();
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<gui::GuiFolder>();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        site.reset();
        f.reset();
    }

    void anEmptyListSaysWherePresetsComeFrom() {
        WebSiteManager w(f->ctx, 8, 5, 0);
        gui::control<QToolButton>(w, "ctrl_btnCheck")->click();
        QVERIFY2(
            note(w).contains(QStringLiteral("【保存规则】")) && note(w).contains(QStringLiteral("【导入】")),
            qPrintable(note(w)));
    }

    void checksAllThenTheSelectedOneAndNamesTheBrokenStep() {
        const std::int64_t utf8 = addPreset("utf8");
        const std::int64_t gbk = addPreset("gbk");
        WebSiteManager w(f->ctx, 8, 5, 0);
        QCOMPARE(list(w)->headerItem()->text(3), QStringLiteral("检查"));
        QVERIFY(list(w)->topLevelItem(0)->text(3).isEmpty());

        // Nothing selected: every preset.
        gui::control<QToolButton>(w, "ctrl_btnCheck")->click();
        QTreeWidgetItem* first = findRow(list(w), QString::number(utf8));
        QTreeWidgetItem* second = findRow(list(w), QString::number(gbk));
        QVERIFY2(first->text(3).startsWith(QStringLiteral("正常（")), qPrintable(first->text(3)));
        QVERIFY(second->text(3).startsWith(QStringLiteral("正常（")));
        QVERIFY(first->toolTip(3).contains(QStringLiteral("目录6个链接")));
        const QString date = q(loadPresetChecks(f->ctx.folder)->at(utf8).checked);
        QVERIFY(first->text(3).contains(date));
        QVERIFY2(note(w).contains(QStringLiteral("已检查2个预设网站，全部正常。")), qPrintable(note(w)));

        // The site renamed its book-name element; only the selected preset is checked.
        site->setLayout(demo::DemoLayout::NoBookName);
        list(w)->setCurrentItem(first);
        const QString before = second->text(3);
        gui::control<QToolButton>(w, "ctrl_btnCheck")->click();
        QVERIFY2(first->text(3).startsWith(QStringLiteral("书名：空（上次“星河旅人”）（")),
                 qPrintable(first->text(3)));
        QCOMPARE(second->text(3), before);
        QVERIFY2(note(w).contains(QStringLiteral("已检查1个预设网站，1个出错：")), qPrintable(note(w)));
        QVERIFY(note(w).contains(QStringLiteral("“星河旅人网”：书名：空（上次“星河旅人”）")));

        // The column is read back when the manager opens again.
        WebSiteManager again(f->ctx, 8, 5, 0);
        QCOMPARE(findRow(list(again), QString::number(utf8))->text(3), first->text(3));
    }
};

QTEST_MAIN(WebSiteManagerCheckTest)
#include "web_site_manager_check_test.moc"
