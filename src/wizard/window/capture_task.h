#pragma once

// The rule wizard: six pages from the table-of-contents address through the contents and chapter
// rules and their live tests to saving a preset or handing the rules to the chapter list editor.

#include <QDialog>
#include <QString>

#include <cstdint>

namespace tomewick {

struct AppContext;

// What the preset site manager offers the wizard it opened in preset-edit mode.
class SiteManagerLink {
public:
    virtual ~SiteManagerLink() = default;
    // Shows a message (with "@1"/"@2" emphasis) in the manager's note pane.
    virtual void showSiteNote(const QString& text) = 0;
    // The manager's selected row takes the preset's new name.
    virtual void setCurrentItemName(const QString& name) = 0;
};

class captureTask : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 580;
    static constexpr int INT_WINDOW_HEIGHT = 370;

    // New-task mode, opened by the main window's 新建 (calls back through ctx.mainWindow).
    explicit captureTask(AppContext& ctx, QWidget* parent = nullptr);
    // Preset-edit mode for the WebSites row `site_id`; `manager` may be null.
    captureTask(AppContext& ctx, std::int64_t site_id, SiteManagerLink* manager, QWidget* parent = nullptr);
    ~captureTask() override;

    // 0 in new-task mode, else the preset's id.
    std::int64_t taskId() const { return m_intTaskId; }
    // Set when the wizard may close without asking.
    bool isOK() const { return m_isOK; }

protected:
    std::int64_t m_intTaskId = 0;
    bool m_isOK = false;

private:
    AppContext& m_ctx;
    SiteManagerLink* m_manager = nullptr;
};

}  // namespace tomewick
