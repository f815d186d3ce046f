#pragma once

// The rule wizard: six pages from the table-of-contents address through the contents and chapter
// rules and their live tests to saving a preset or handing the rules to the chapter list editor.

#include "editor/window/create_task.h"
#include "storage/rule_set.h"
#include "wizard/window/show_source_code.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tomewick {

struct AppContext;
struct RuleProposal;
class StatusView;

// What the preset site manager offers the wizard it opened in preset-edit mode.
class SiteManagerLink {
public:
    virtual ~SiteManagerLink() = default;
    // Shows a message (with "@1"/"@2" emphasis) in the manager's note pane.
    virtual void showSiteNote(const QString& text) = 0;
    // The manager's selected row takes the preset's new name.
    virtual void setCurrentItemName(const QString& name) = 0;
};

class captureTask : public QDialog, public CreateTaskLink, public SourceCodeReceiver {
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
    bool isBusy() const { return m_busy; }
    // Stops the running fetch (取消 or Esc while busy); the wizard stays as it was before it.
    void onCancelFetch();

    // Navigation
    void onPrevious();
    void onNext();
    void setNavigationButtonState();
    // Page 0
    void onQueryWebsite();
    void onSearchInBrowser();
    // Page 1 and 2: the contents rule and its test
    bool onDirTest();
    bool isCorrectDirRule();
    void onSelectedDirModel();
    void onSetDirPage();
    void onSelectedDirRules();
    // "自动识别" on page 1 and 3: the engine's proposal for the page fills its fields; the status line
    // says why, and when nothing fits nothing changes.
    void onSuggestDirRules();
    void onSuggestTextRules();
    // Result list of page 2: the chosen chapter; column 0 link, 1 name, other "name\nlink".
    QString getChapterInfo(int column = 0) const;
    void onChapterListClicked();
    // The row's pop-up entries 1-4 on the selected chapter.
    void onChapterMenuAction(int entry);
    // Page 3 and 4: the chapter rule and its test
    bool onTextTest();
    bool isCorrectTextRule();
    void onSelectedTextModel();
    void onSetTextPage();
    void onSelectedTextRules();
    void onSetPageCount();
    void onSetDeleteLines();
    void onSelectedCleanAD();
    void onChangeTextPanel();
    void insertText2Test(const QString& text, const QString& tag = {}, bool clean = false);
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
    QWidget* initPageUrl();
    QWidget* initPageDirRule();
    QWidget* initPageDirTest();
    QWidget* initPageTextRule();
    QWidget* initPageTextTest();
    QWidget* initPageSave();
    QTextEdit* makeNote(QWidget* parent, const QString& name, const QString& text, int pointSize);
    void init_datas();
    void setupNewTaskMode();
    void setupPresetEditMode();
    void loadPreset(std::int64_t site_id);
    void advance();
    void onTabChanged(int index);
    void setStatus(const QString& text, bool clear = true);
    void tip(QWidget* widget, const QString& text);
    // The shared tooltips of a tag rule's fields; `model` may be null.
    void tipTagFields(QWidget* model, QWidget* tag, QWidget* attr, QWidget* value);
    void applyProposal(const RuleProposal& proposal);
    // The contents page's encoding: a name or "自动检测".
    std::string tocCodeChoice() const;
    bool chapterCodeIsToc() const;
    // The chapter pages' encoding, "同目录页" read as the contents page's choice.
    std::string chapterCodeChoice() const;
    void openAddress(const QString& url);
    bool askClose();
    void makeNameSuggestions();
    void showChapterMenu(const QPoint& pos);
    ViewerRule viewerRule(int op) const;
    void updateViewerRule();
    void placeSourceViewer();
    // Runs engine work off the GUI thread while the status line says that `what` is being fetched;
    // false when it was stopped or the wizard was closed meanwhile.
    bool runJob(const QString& what, bool progress, const std::function<void(class ProgressReporter&)>& work);
    void setBusy(const QString& what);
    void clearBusy();
    void showBusyStatus();
    // The row under the keyboard's move becomes the test chapter as a click makes it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::string toc() const;

    AppContext& m_ctx;
    SiteManagerLink* m_manager = nullptr;
    std::int64_t m_intTaskId = 0;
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
    QStringList m_presetNames;
    QStringList m_presetDomains;
    QTreeWidgetItem* m_lastSelected = nullptr;
    QPointer<showSourceCode> m_sourceViewer;
    AddressOpener m_openAddress;
    EditorOpener m_openEditor;

    // Frame
    QTabWidget* ctrl_notebook = nullptr;
    QPushButton* ctrl_btnPrevious = nullptr;
    QPushButton* ctrl_btnNext = nullptr;
    QPushButton* ctrl_btnSaveRule = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
    StatusView* ctrl_status = nullptr;
    class ToolTip* m_tipNext = nullptr;
    class ToolTip* m_tipSaveRule = nullptr;
    // Page 0
    QLineEdit* ctrl_entryUrl = nullptr;
    QPushButton* ctrl_btnQuery = nullptr;
    QLineEdit* ctrl_entrySearch = nullptr;
    QComboBox* ctrl_cbbAddition = nullptr;
    QComboBox* ctrl_cbbEngine = nullptr;
    QComboBox* ctrl_cbbPresets = nullptr;
    QPushButton* ctrl_btnSearch = nullptr;
    // Page 1
    QComboBox* ctrl_cbbDirRules = nullptr;
    QComboBox* ctrl_cbbDirCode = nullptr;
    QPushButton* ctrl_btnDirSuggest = nullptr;
    QPushButton* ctrl_btnDirSource = nullptr;
    QComboBox* ctrl_cbbDirModel = nullptr;
    QComboBox* ctrl_cbbDirTagName = nullptr;
    QComboBox* ctrl_cbbDirAttrName = nullptr;
    QLineEdit* ctrl_entryDirValue = nullptr;
    QCheckBox* ctrl_chkDirRegular = nullptr;
    QCheckBox* ctrl_chkDirPage = nullptr;
    QComboBox* ctrl_cbbDirPageModel = nullptr;
    QSpinBox* ctrl_spbDirPage = nullptr;
    QComboBox* ctrl_cbbDirPageUrl = nullptr;
    QComboBox* ctrl_cbbBookTag = nullptr;
    QComboBox* ctrl_cbbBookAttr = nullptr;
    QLineEdit* ctrl_entryBookValue = nullptr;
    QPushButton* ctrl_btnDirTest = nullptr;
    // Page 2
    QTreeWidget* ctrl_treeChapters = nullptr;
    // Page 3
    QComboBox* ctrl_cbbTextRules = nullptr;
    QComboBox* ctrl_cbbTextCode = nullptr;
    QPushButton* ctrl_btnTextSuggest = nullptr;
    QPushButton* ctrl_btnTextSource = nullptr;
    QComboBox* ctrl_cbbTextModel = nullptr;
    QComboBox* ctrl_cbbTextTagName = nullptr;
    QComboBox* ctrl_cbbTextAttrName = nullptr;
    QLineEdit* ctrl_entryTextValue = nullptr;
    QPushButton* ctrl_btnTextTest = nullptr;
    QCheckBox* ctrl_chkTextPage = nullptr;
    QComboBox* ctrl_cbbTextPageModel = nullptr;
    QSpinBox* ctrl_spbTextPage = nullptr;
    QComboBox* ctrl_cbbTextPageUrl = nullptr;
    // Page 4
    StatusView* ctrl_textTest = nullptr;
    QPushButton* ctrl_btnTools = nullptr;
    QPushButton* ctrl_btnRefresh = nullptr;
    QTextEdit* ctrl_textNote4 = nullptr;
    QGroupBox* ctrl_frameTools = nullptr;
    QComboBox* ctrl_cbbTrim = nullptr;
    QSpinBox* ctrl_spbDelAhead = nullptr;
    QSpinBox* ctrl_spbDelBehind = nullptr;
    QComboBox* ctrl_cbbCleanAd1 = nullptr;
    QLineEdit* ctrl_entryCleanAd2 = nullptr;
    QCheckBox* ctrl_chkAdRegular = nullptr;
    // Page 5
    QComboBox* ctrl_cbbSiteName = nullptr;
    QTextEdit* ctrl_textSiteNote = nullptr;
    QTextEdit* ctrl_textSummary = nullptr;
};

}  // namespace tomewick
