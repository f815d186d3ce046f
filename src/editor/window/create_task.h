#pragma once

// The chapter list editor: loads the whole table of contents by the rules, lets the user prune,
// reorder, rename, number and de-duplicate the chapters, and stores the download task.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "editor/chapter_list.h"
#include "editor/edit_history.h"
#include "engine/book_info.h"
#include "engine/request_profile.h"
#include "storage/rule_set.h"

#include <QElapsedTimer>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QModelIndex;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;
class QTreeView;

namespace tomewick {

struct AppContext;
struct StatusButton;
class ChapterListModel;
class StatusView;
class ToolTip;
class WholeLinesView;

// What the editor calls back on its opener (the wizard).
class CreateTaskLink {
public:
    virtual ~CreateTaskLink() = default;
    // The task is stored and the editor has closed (accepted): the opener lists it in the main window
    // (start 1: its task window opens) and closes itself. The editor may be deleted only after the
    // call returns (deleteLater is fine inside it).
    virtual void addTaskToMainWindow(std::int64_t task_id, int start) = 0;
    // The user gave the task up and the editor has closed: the opener closes too.
    virtual void closeOnGiveUp() = 0;
};

// Construct, receiveRules, then exec() (or show()): the list loads when the window is first shown.
class createTask : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 680;
    static constexpr int INT_WINDOW_HEIGHT = 485;

    // url: the table-of-contents address as typed; link may be null (nothing is called back).
    // Tooltip time, time-out and tries come from ctx.settings.
    createTask(AppContext& ctx, std::string url, CreateTaskLink* link, QWidget* parent = nullptr);
    ~createTask() override;

    // Must be called before the window is shown.
    void receiveRules(const RuleList& rules);
    // The request settings the task keeps (the wizard's); without them its site's preset's apply.
    void receiveRequest(const RequestProfile& request);
    // The author, description and cover rules of the site (none: the page's meta tags alone).
    void receiveBookRules(const BookInfoRules& rules) { m_infoRules = rules; }
    // The book's information as the fields hold it.
    BookInfo bookInfo() const;

    // True once the task has been stored.
    bool isOK() const { return m_isOK; }
    // The id of the stored task, 0 before.
    std::int64_t taskId() const { return m_taskId; }
    // The rows as they stand (tests and the benchmark look at them).
    const ChapterList& chapterList() const;
    // True while the table of contents is being read (off the window's thread).
    bool isLoading() const { return m_loading; }

    // The commands, as the buttons and keys run them.
    void onResreshTask();
    // 取消 and Esc: stop a load that runs, otherwise the close rule.
    void onCancel();
    void OK(int start);
    void onGiveUp();
    void onExportToText();
    void onExportToExcel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Move { Up, Down, Top, Bottom };

    void initUI();
    void initToolbar(QHBoxLayout* bar);
    QWidget* initBookInfo(QWidget* parent);
    void fillBookInfo(const BookInfo& info);
    void init_datas();
    void writeRulePane();
    void onModifyBookname(bool storing);
    void onBrowse();
    void onRename(const QModelIndex& index);
    void onMove(Move move);
    void onDeleteChapters();
    void onSelectAll(bool select);
    void onToggleSelectAll();
    void onInvertSelection();
    void onAddChapterIndex();
    void onFindNonChapterTitles();
    void onConvertChapterIndex(int model);
    void onDeleteRepeat(KeepDuplicate keep);
    void onDeleteUnreachable();
    void onReverse();
    void onUndo();
    void onRedo();
    // Asks before a reload drops edits that could be undone; true: go on.
    bool askDiscardEdits();
    void updateUndoButtons();
    void setLoading(bool loading);
    void showLoading();
    QString getExprotFilepath(const QString& extension);
    void reportExport(const QString& path, const QString& done, const std::string& error);

    // Shows the list's selection in the view, keeping the scroll position.
    void pushSelection();
    void fitSerialColumn();
    // The note on paged contents; `lead` goes before it when it follows another message.
    void showPagingNote(int pageCount, const QString& lead, bool cleare);
    void setStatus(const QString& text);
    void setStatus(const QString& text, const QPixmap& image, const QString& text2, bool cleare = true);
    QPixmap image(const QString& name) const;

    AppContext& m_ctx;
    std::string m_url;
    CreateTaskLink* m_link;
    RuleList m_rules{};
    std::optional<RequestProfile> m_request;
    RuleSet m_ruleSet;  // the same rules by name
    BookInfoRules m_infoRules;
    std::string m_coverUrl;    // the cover fetched with the contents…
    std::string m_coverBytes;  // …and its bytes (empty when it did not arrive)
    EditHistory m_history;
    std::vector<QToolButton*> m_tools;
    QTimer* m_busyTimer = nullptr;
    QElapsedTimer m_busySince;
    qint64 m_busyShown = -1;  // the seconds the busy line shows
    bool m_stopLoading = false;
    bool m_started = false;
    bool m_bookNameRead = false;
    bool m_siteFinished = false;  // the contents page last read marks the book finished
    bool m_loading = false;
    bool m_syncing = false;
    bool m_isOK = false;
    bool m_closing = false;
    bool isAllSelected = false;
    bool isChangePath = false;
    std::int64_t m_taskId = 0;
    ChapterListModel* m_model = nullptr;

    QLineEdit* ctrl_entBookName = nullptr;
    QLineEdit* ctrl_entSavePath = nullptr;
    QPushButton* ctrl_btnBrowse = nullptr;
    QComboBox* ctrl_cbbSaveModel = nullptr;
    WholeLinesView* ctrl_txtRules = nullptr;
    ToolTip* m_tipRules = nullptr;  // the rules in full, one a line
    QLineEdit* ctrl_entAuthor = nullptr;
    QLineEdit* ctrl_entCategory = nullptr;
    QLineEdit* ctrl_entCover = nullptr;
    QPlainTextEdit* ctrl_txtDescription = nullptr;
    QToolButton* ctrl_btnRefresh = nullptr;
    QToolButton* ctrl_btnReverse = nullptr;
    QToolButton* ctrl_btnUndo = nullptr;
    QToolButton* ctrl_btnRedo = nullptr;
    QTreeView* ctrl_treeChapters = nullptr;
    QPushButton* ctrl_btnStart = nullptr;
    QPushButton* ctrl_btnSave = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
    QPushButton* ctrl_btnLeave = nullptr;
    StatusView* ctrl_status = nullptr;
};

}  // namespace tomewick
