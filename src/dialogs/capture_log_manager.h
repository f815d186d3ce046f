#pragma once

// The download history: one row per created task with its state image, the details of the current
// record with its task's state, keyword search, opening the record's task, site, address or folder,
// copying the address, deleting and clearing records. Records never touch their tasks.

#include "gui/app_context.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tomewick {

class StatusView;
struct LogRecord;

class captureLogManager : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 780;
    static constexpr int INT_WINDOW_HEIGHT = 420;

    captureLogManager(AppContext& ctx, int tipTime = 8, QWidget* parent = nullptr);
    // Modal until closed.
    int run();

    // "empty.png", "success.png" or "part.png".
    static QString stateImageName(std::int64_t capture, std::int64_t chapter);
    // capture / chapter as a percentage with two decimals and "%" ("0.00%" without chapters).
    static QString progressPercent(std::int64_t capture, std::int64_t chapter);

    // Commands
    void onRefresh();
    void onSearch();
    void onDeleteRecords();
    void onClearRecords();
    void onOpenTask();
    void onOpenSite();
    void onOpenAddress();
    void onCopyAddress();
    void onOpenFolder();
    // The details of the current row (on every selection change).
    void onShowDetails();
    // The pop-up menu as a right click on `row` would post it (the row becomes the only selection).
    QMenu* preparedPopupMenu(QTreeWidgetItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* ctrl_treeLogs = nullptr;
    StatusView* ctrl_txtDetails = nullptr;
    QLineEdit* ctrl_txtKeyword = nullptr;
    QToolButton* ctrl_btnRefresh = nullptr;
    QToolButton* ctrl_btnDelete = nullptr;
    QToolButton* ctrl_btnClean = nullptr;
    QToolButton* ctrl_btnSearch = nullptr;
    QMenu* ctrl_menu = nullptr;
    void initUI();
    void initMenu();
    void init_datas();
    // All records, or only those of `ids`.
    void fillList(const std::optional<QList<std::int64_t>>& ids = std::nullopt);
    void setStatus(const QString& text);
    // The current row's record; reports "请选择记录后再操作！" when there is none.
    std::optional<LogRecord> currentRecord();
    void reportDeleted(std::int64_t deleted);
    // Opens an http or https address and says `opened` (its %1 the address), or says it is neither.
    void openInBrowser(const QString& address, const QString& opened);

    AppContext& m_ctx;
    int int_tipTime;
};

}  // namespace tomewick
