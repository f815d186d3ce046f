#pragma once

// The preset site manager: the presets in their order, keyword filter, moves and saving the order,
// delete, opening a site or its reference address, editing a preset in the rule wizard, and the
// rule exchange file's export and import. The note pane doubles as the status line.

#include "gui/app_context.h"
#include "storage/site_store_sample.h"
#include "wizard/window/capture_task.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tomewick {

class StatusView;

class WebSiteManager : public QDialog, public SiteManagerLink {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 580;
    static constexpr int INT_WINDOW_HEIGHT = 465;

    WebSiteManager(AppContext& ctx, int tipTime = 8, int timeout = 15, int tries = 3,
                   QWidget* parent = nullptr);
    // Modal until closed.
    int run();

    // SiteManagerLink (the wizard in preset-edit mode)
    void showSiteNote(const QString& text) override;
    void setCurrentItemName(const QString& name) override;

    bool isSearchState() const { return m_isSearchState; }
    bool isChangeSort() const { return m_isChangeSort; }

    // Commands
    void onRefreshWebsites(const QString& keyword = {});
    void onSearch();
    void onMoveUp();
    void onMoveDown();
    void onMoveTop();
    void onMoveBottom();
    void updateSiteSort();
    void onDeleteWebsites();
    void onOpenSite();
    void onOpenReference();
    void onEditWebsite();
    // The selected preset's User-Agent, Referer, headers and proxy.
    void onRequestSettings();
    // Cookies of the selected preset from a cookies.txt file, or forgotten.
    void onImportCookies();
    void onForgetCookies();
    void onImportRules();
    void onExprotRules();
    void onShowNote();
    // 检查: the selected presets (all without a selection) checked against their sites in the
    // background, each row showing its result and when (web_site_manager_check.cpp).
    void onCheckWebsites();
    // The pop-up menu as a right click on `row` would post it (the row becomes the only selection).
    QMenu* preparedPopupMenu(QTreeWidgetItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QTreeWidget* ctrl_treeSites = nullptr;
    StatusView* ctrl_txtNote = nullptr;
    QLineEdit* ctrl_txtKeyword = nullptr;
    QToolButton* ctrl_btnSort = nullptr;
    QToolButton* ctrl_btnTop = nullptr;
    QToolButton* ctrl_btnUp = nullptr;
    QToolButton* ctrl_btnDown = nullptr;
    QToolButton* ctrl_btnBottom = nullptr;
    QToolButton* ctrl_btnDelete = nullptr;
    QToolButton* ctrl_btnImport = nullptr;
    QToolButton* ctrl_btnExport = nullptr;
    QToolButton* ctrl_btnCheck = nullptr;
    QToolButton* ctrl_btnRefresh = nullptr;
    QToolButton* ctrl_btnSearch = nullptr;
    QMenu* ctrl_menu = nullptr;
    void initUI();
    void initMenu();
    void init_datas();
    void setStatus(const QString& text);
    QTreeWidgetItem* appendRow(std::int64_t id, const QString& name, const QString& domain);
    void renumber();
    // The 检查 column of a row.
    void showCheck(QTreeWidgetItem* row, const PresetCheckRecord& check);
    // Runs a list move; `what` names it in the messages ("上移", "下移", "置顶", "置底").
    void move(int (*mover)(QTreeWidget*), const QString& what);
    void setMoveButtons();
    std::int64_t firstSelectedId() const;
    // The close rule: true when the window may close (the order written when asked to).
    bool mayClose();
    // Opens an http or https address, or says it is neither.
    void openInBrowser(const QString& address);

    AppContext& m_ctx;
    int int_tipTime;
    int int_timeout;
    int int_tryTime;
    bool m_isSearchState = false;
    bool m_isChangeSort = false;
    bool m_busy = false;  // an import, export or check is running
    bool m_closing = false;
};

}  // namespace tomewick
