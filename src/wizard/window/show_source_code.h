#pragma once

// The page source of a contents or chapter page: tidy tools, searches that mark in red, the elements
// the current rule selects marked, and a tag under the pointer handed to the wizard as a rule.
//
// The wizard keeps at most one viewer: it creates one with
//     auto* v = new showSourceCode(ctx, address, kind, encoding, rule, this, this);
//     v->show();
// and for another page calls v->reloadHtmlCode(address, kind, encoding, rule). The viewer is a separate
// top-level window parented to the wizard (so a modal wizard does not block it); it deletes itself
// when closed and tells the receiver first (`sourceViewerClosed`).

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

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
};

// kind: 0 contents page, 1 chapter page. `encoding` is the wizard's choice for that page; "自动检测",
// "同目录页" or empty mean detected from the response.
class showSourceCode : public QWidget {
    Q_OBJECT
public:
    showSourceCode(AppContext& ctx, const QString& address, int kind, const QString& encoding,
                   const ViewerRule& rule, SourceCodeReceiver* receiver, QWidget* parent = nullptr);
    ~showSourceCode() override;

    // Another page (or the same one again) in this window.
    void reloadHtmlCode(const QString& address, int kind, const QString& encoding = {},
                        const ViewerRule& rule = {});
    // The wizard's rule changed: marks what it selects now (nothing for an empty rule).
    void setCurrentRule(const ViewerRule& rule);

    // Hands a picked tag to the receiver and says so in the status line.
    void transmitTagInfos(int model, const QString& name = {}, const QString& attribute = {},
                          const QString& value = {});
    // Writes `text` into the view, marks the matches of `pattern` and returns how many were marked.
    int searchPatter(const QString& text, const QString& pattern, int regular = 1);

    // State for the wizard and for tests.
    int kind() const;
    QString address() const;
    // True when the last load brought a page.
    bool loaded() const;
    // Marked ranges in the view: (start, length) in characters.
    QList<QPair<int, int>> marks() const;
    // The pop-up menu for the text position `pos`, as the right button builds it (tests open it).
    QMenu* buildTagMenu(int pos);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tomewick
