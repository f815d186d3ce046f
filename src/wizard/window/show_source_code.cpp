#include "wizard/window/show_source_code.h"

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "app/common/app_context.h"

namespace tomewick {

struct showSourceCode::Impl {
    AppContext& ctx;
    SourceCodeReceiver* receiver;
    QString address;
    int kind = 1;
    QString encoding;
    ViewerRule rule;
    bool loaded = false;
    QList<QPair<int, int>> marks;
};

showSourceCode::showSourceCode(AppContext& ctx, const QString& address, int kind, const QString& encoding,
                               const ViewerRule& rule, SourceCodeReceiver* receiver, QWidget* parent)
    : QWidget(parent, Qt::Window), m_impl(new Impl{ctx, receiver, address, kind, encoding, rule}) {
    setAttribute(Qt::WA_DeleteOnClose);
}

showSourceCode::~showSourceCode() = default;

void showSourceCode::reloadHtmlCode(const QString& address, int kind, const QString& encoding,
                                    const ViewerRule& rule) {
    m_impl->address = address;
    m_impl->kind = kind;
    m_impl->encoding = encoding;
    m_impl->rule = rule;
}

void showSourceCode::setCurrentRule(const ViewerRule& rule) {
    m_impl->rule = rule;
}

void showSourceCode::transmitTagInfos(int model, const QString& name, const QString& attribute,
                                      const QString& value) {
    if (m_impl->receiver)
        m_impl->receiver->receiveTagInfo(m_impl->kind, model, name, attribute, value);
}

int showSourceCode::searchPatter(const QString&, const QString&, int) {
    return 0;
}

int showSourceCode::kind() const {
    return m_impl->kind;
}

QString showSourceCode::address() const {
    return m_impl->address;
}

bool showSourceCode::loaded() const {
    return m_impl->loaded;
}

QList<QPair<int, int>> showSourceCode::marks() const {
    return m_impl->marks;
}

QMenu* showSourceCode::buildTagMenu(int) {
    return nullptr;
}

void showSourceCode::closeEvent(QCloseEvent* event) {
    if (m_impl->receiver)
        m_impl->receiver->sourceViewerClosed();
    m_impl->receiver = nullptr;
    event->accept();
}

bool showSourceCode::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

}  // namespace tomewick
