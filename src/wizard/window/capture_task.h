#pragma once

// The rule wizard: six pages from the table-of-contents address through the contents and chapter
// rules and their live tests to saving a preset or handing the rules to the chapter list editor.
// Each page is its own class (wizard_*_page.h); the wizard holds the flow between them, the mode,
// the one fetch that may run and what reaches across pages (the rule set, the source viewer).

#include "editor/window/create_task.h"
#include "engine/book_info.h"
#include "engine/fetch.h"
#include "storage/rule_set.h"
#include "wizard/window/show_source_code.h"
#include "wizard/window/wizard_page.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace tomewick {

struct AppContext;
struct RuleProposal;
class StatusView;
class WizardAddressPage;
class WizardChapterRulePage;
class WizardChapterTestPage;
class WizardSavePage;
class WizardTocRulePage;
class WizardTocTestPage;

// What the preset site manager offers the wizard it opened in preset-edit mode.
class SiteManagerLink {
public:
    virtual ~SiteManagerLink() = default;
    // Shows a message (with "@1"/"@2" emphasis) in the manager's note pane.
    virtual void showSiteNote(const QString& text) = 0;
    // The manager's selected row takes the preset's new name.
    virtual void setCurrentItemName(const QString& name) = 0;
};

class captureTask : public QDialog, public CreateTaskLink, public SourceCodeReceiver, public WizardHost {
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
    bool isDirectCreateTask() const { return m_isDirectCreateTask; }
    int currentPage() const { return m_intTaskTabIndex; }
    // True while a test or a fetch runs (the window stays responsive meanwhile).
    bool isBusy() const override { return m_busy; }
    // Stops the running fetch (取消 or Esc while busy); the wizard stays as it was before it.
    void onCancelFetch();
    // 请求设置: the site's User-Agent, Referer, headers and proxy for every fetch of the wizard.
    void onRequestSettings();
    const RequestProfile& request() const { return m_request; }

    // Navigation
    void onPrevious();
    void onNext();
    void setNavigationButtonState();
    // Page 0: the preset found by the address's domain, applied when the user agrees.
    void onQueryWebsite();
    // Page 1 and 2: the contents rule and its test
    bool onDirTest();
    bool isCorrectDirRule();
    // "自动识别" on page 1 and 3: the engine's proposal for the page fills its fields; the status line
    // says why, and when nothing fits nothing changes.
    void onSuggestDirRules();
    void onSuggestTextRules();
    // Result list of page 2: the chosen chapter; column 0 link, 1 name, other "name\nlink".
    QString getChapterInfo(int column = 0) const;
    // Page 3 and 4: the chapter rule and its test
    bool onTextTest();
    bool isCorrectTextRule();
    // Page 5: saving and hand-off
    void writeAllRuleInfos();
    // What the save page tells the user it is for, by mode.
    QString savePageStatus() const;
    bool onSaveRule();
    void onCreateTask();
    void setWebsiteBaseValue(std::int64_t site_id);
    void setWidgetValue(const std::map<std::string, std::string>& map);
    // The rules as the fields show them now (page counts as stored: 1 when paging is off).
    RuleSet currentRules() const;
    const BookInfoRules& bookRules() const { return m_bookRules; }
    // The source viewer's pick: type 0 contents rule, 1 chapter rule.
    void receiveTagInfo(int type, int model, const QString& name = {}, const QString& attribute = {},
                        const QString& value = {}) override;
    void sourceViewerClosed() override;
    void sourceViewerBusy(bool busy) override;
    void sourceViewerNote(const QString& text) override;
    showSourceCode* sourceViewer() const { return m_sourceViewer; }
    void onSeeSourceCode(int op = 0, const QString& url = {});

    // CreateTaskLink
    void addTaskToMainWindow(std::int64_t task_id, int start) override;
    void closeOnGiveUp() override;

    // WizardHost
    AppContext& context() override { return m_ctx; }
    void setStatus(const QString& text, bool clear = true) override;
    void openAddress(const QString& url) override;
    bool runJob(const QString& what, bool progress,
                const std::function<void(ProgressReporter&)>& work) override;
    bool rendersPages(PageKind kind) const override { return rendersPage(m_request.render, kind); }

    // Replaces the browser and the editor for tests: the address opened, the editor shown.
    using AddressOpener = std::function<void(const QString& url)>;
    void setAddressOpener(AddressOpener opener) { m_openAddress = std::move(opener); }
    using EditorOpener = std::function<void(createTask& editor)>;
    void setEditorOpener(EditorOpener opener) { m_openEditor = std::move(opener); }
    StatusView* statusLine() const { return ctrl_status; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void initUI();
    void initPages();
    void init_datas();
    void setupNewTaskMode();
    void setupPresetEditMode();
    void loadPreset(std::int64_t site_id);
    void advance();
    void onTabChanged(int index);
    void applyProposal(const RuleProposal& proposal);
    // Both rule pages' fields enabled as their paging and models say.
    void refreshRuleFields();
    bool askClose();
    ViewerRule viewerRule(int op) const;
    void updateViewerRule();
    void placeSourceViewer();
    void setBusy(const QString& what);
    void clearBusy();
    void showBusyStatus();
    std::string toc() const;
    // A copy of what the wizard's fetches ask with, for one job or the source viewer.
    std::shared_ptr<const FetchContext> fetchContext() const;

    AppContext& m_ctx;
    SiteManagerLink* m_manager = nullptr;
    std::int64_t m_intTaskId = 0;
    RequestProfile m_request;  // the preset's, as edited; saved with it and handed to the editor
    int m_intTaskTabIndex = 0;
    bool m_isOK = false;
    bool m_isDirectCreateTask = false;
    bool m_isSavedRule = false;
    bool m_isSeeLastPage = false;
    bool m_busy = false;
    bool m_closeRequested = false;
    bool m_closing = false;
    bool m_cancelRequested = false;
    QString m_busyWhat;
    QString m_statusText;  // the status line's text with its emphasis marks, as last set
    QElapsedTimer m_busyClock;
    QTimer* m_busyTimer = nullptr;
    // Controls disabled while a fetch runs, with whether they were enabled before.
    QList<QPair<QWidget*, bool>> m_disabledWhileBusy;
    BookInfoRules m_bookRules;  // author, description and cover rules: from the preset or 自动识别
    QPointer<showSourceCode> m_sourceViewer;
    AddressOpener m_openAddress;
    EditorOpener m_openEditor;

    // The pages, in tab order
    WizardAddressPage* m_address = nullptr;
    WizardTocRulePage* m_tocRule = nullptr;
    WizardTocTestPage* m_tocTest = nullptr;
    WizardChapterRulePage* m_chapterRule = nullptr;
    WizardChapterTestPage* m_chapterTest = nullptr;
    WizardSavePage* m_save = nullptr;

    // Frame
    QTabWidget* ctrl_notebook = nullptr;
    QPushButton* ctrl_btnPrevious = nullptr;
    QPushButton* ctrl_btnNext = nullptr;
    QPushButton* ctrl_btnSaveRule = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
    QPushButton* ctrl_btnRequest = nullptr;
    StatusView* ctrl_status = nullptr;
    class ToolTip* m_tipNext = nullptr;
    class ToolTip* m_tipSaveRule = nullptr;
};

}  // namespace tomewick
