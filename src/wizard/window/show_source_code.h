#pragma once

// The page source of a contents or chapter page: tidy tools, searches that mark in red, the elements
// the current rule selects marked, and a tag under the pointer handed to the wizard as a rule.
//
// The wizard keeps at most one viewer: it creates one with
//     auto* v = new showSourceCode(ctx, address, kind, encoding, rule, this, this);
//     v->show();
// and for another page calls v->reloadHtmlCode(address, kind, encoding, rule). `rule` is the tag rule of
// that page kind as its fields stand; the viewer shades what it selects, and setCurrentRule updates it
// when the fields change. A picked tag comes back through receiveTagInfo. The viewer is a separate
// top-level window parented to the wizard (so a modal wizard does not block it); it deletes itself
// when closed and tells the receiver first (`sourceViewerClosed`).

#include <QString>
#include <QWidget>

#include <memory>

#include "engine/fetch.h"

#include <QList>
#include <QPair>

#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QTextEdit;

namespace tomewick {

struct AppContext;

// The tag rule of one page kind as the wizard's fields hold it; marked on the page when not empty.
struct ViewerRule {
    int model = 0;
    std::string name;
    std::string attribute;
    std::string value;
    int regular = 0;
};

// What the viewer calls back into; the wizard implements it.
class SourceCodeReceiver {
public:
    virtual ~SourceCodeReceiver() = default;
    // A picked tag: `type` 0 fills the contents rule, 1 the chapter rule; model 0-3 as in tag selection.
    virtual void receiveTagInfo(int type, int model, const QString& name, const QString& attribute,
                                const QString& value) = 0;
    // The viewer is closing: forget the pointer to it.
    virtual void sourceViewerClosed() = 0;
    // The viewer starts or ends fetching a page: what would ask it for another waits meanwhile.
    virtual void sourceViewerBusy(bool /*busy*/) {}
    // What the tag just handed over selects on the viewer's page, for the receiver's status line.
    virtual void sourceViewerNote(const QString& /*text*/) {}
};

// kind: 0 contents page, 1 chapter page. `encoding` is the wizard's choice for that page; "自动检测",
// "同目录页" or empty mean detected from the response.
class showSourceCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 750;
    static constexpr int INT_WINDOW_HEIGHT = 600;

    // The page is fetched once the event loop runs again, so the window shows while it loads.
    showSourceCode(AppContext& ctx, const QString& address, int kind, const QString& encoding,
                   const ViewerRule& rule, SourceCodeReceiver* receiver, QWidget* parent = nullptr);
    ~showSourceCode() override;

    // Another page (or the same one again) in this window.
    void reloadHtmlCode(const QString& address, int kind, const QString& encoding = {},
                        const ViewerRule& rule = {});
    // What the page is fetched with (the wizard's request settings): with 浏览器渲染 for the page's kind
    // the window shows the page as the browser left it.
    void setFetchContext(std::shared_ptr<const FetchContext> context) { m_fetch = std::move(context); }
    // The wizard's rule changed: marks what it selects now (nothing for an incomplete rule).
    void setCurrentRule(const ViewerRule& rule);

    // Hands a picked tag to the receiver and says so in the status line.
    void transmitTagInfos(int model, const QString& name = {}, const QString& attribute = {},
                          const QString& value = {});
    // Writes `text` into the view (kept as it is when it already holds it, so the user's undo
    // history stays), marks the matches of `pattern` and returns how many were marked. A bad
    // expression marks nothing and leaves its message in lastSearchError(); searchNote() says when
    // the marks stopped at their limit or the pattern matched only empty text.
    int searchPatter(const QString& text, const QString& pattern, int regular = 1);

    // State for the wizard and for tests.
    int kind() const { return int_kind; }
    QString address() const { return str_address; }
    // True when the last load brought a page.
    bool loaded() const { return m_loaded; }
    // True while a page is being fetched (the window answers meanwhile; Esc stops the fetch).
    bool isLoading() const { return m_loading; }
    // What the last picked tag selects on this page ("选中N个链接…" or "正文M字…"), with emphasis.
    const QString& pickNote() const { return m_pickNote; }
    // Search marks in the view: (start, length) in characters.
    QList<QPair<int, int>> marks() const;
    // Ranges the current rule selects, as marks() counts them.
    QList<QPair<int, int>> ruleMarks() const;
    const QString& lastSearchError() const { return m_searchError; }
    const QString& searchNote() const { return m_searchNote; }
    // The pop-up menu as the right button builds it for text position `pos` (tests open it).
    QMenu* buildTagMenu(int pos);

signals:
    // A load has ended: the page arrived, did not, or the fetch was stopped.
    void loadFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUI();
    void init_datas();
    void createMenu();
    void setStatus(const QString& text);
    void addToolTip(QWidget* widget, const QString& text);
    // Replaces the whole text, not recorded in the undo history.
    void replaceText(const QString& text);
    void applyMarks();
    // A tool that changes the text only by removing: the status says whether it got shorter.
    void shortenWith(std::string (*tool)(std::string_view), const QString& done, const QString& none);
    void markRule();
    QString kindLabel() const;

    void onLoad();
    void onEscape();
    void setLoadingControls(bool loading);
    void onFontSize(int index);
    void onSelectFindMode(int index);
    void onSearch();
    void onSplit();
    void onTrim();
    void onIndent();
    void onReduce();
    void onAnalysis();
    void onTagSearch();
    void onAttrSearch();
    void onRightClick(const QPoint& pos);

    AppContext& m_ctx;
    SourceCodeReceiver* m_receiver;
    QString str_address;
    int int_kind = 1;
    QString str_encoding;
    ViewerRule m_rule;
    std::shared_ptr<const FetchContext> m_fetch;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_cancelLoad = false;
    bool m_closeAfterLoad = false;
    bool m_reloadPending = false;
    QString m_pickNote;
    QString m_searchError;
    QString m_searchNote;
    QList<QPair<int, int>> m_searchRanges;
    QList<QPair<int, int>> m_ruleRanges;
    QString m_ruleNote;                         // what the current rule selects on this page, or why nothing
    QMetaObject::Connection m_tagNameHandover;  // the tag entry hands over the tag of the last build

    QComboBox* ctrl_cmbFontSize = nullptr;
    QComboBox* ctrl_cmbFind = nullptr;
    QCheckBox* ctrl_chkRegular = nullptr;
    QPlainTextEdit* ctrl_textCode = nullptr;
    QComboBox* ctrl_cmbTagName = nullptr;
    QComboBox* ctrl_cmbAttrName = nullptr;
    QTextEdit* ctrl_status = nullptr;
    QMenu* ctrl_menu = nullptr;
    QMenu* ctrl_menuAttrName = nullptr;
    QMenu* ctrl_menuAttrValue = nullptr;
    QMenu* ctrl_menuTagAttrValue = nullptr;
    QAction* ctrl_actTagName = nullptr;
    QList<QWidget*> m_loadButtons;  // what would start another load or work on the text being replaced
};

}  // namespace tomewick
