#include "gui/tooltip.h"

#include "engine/text_list.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace tomewick {

ToolTip::ToolTip(QWidget* widget, QWidget* parent, std::function<int()> seconds, const QString& text)
    : QObject(widget), m_widget(widget), m_parent(parent), m_seconds(std::move(seconds)), m_text(text) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToolTip::hidetip);
    widget->installEventFilter(this);
}

QSize ToolTip::tipSize(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    int longest = 0;
    for (QString line : lines) {
        line.remove(QStringLiteral("@1")).remove(QStringLiteral("@2"));
        longest = std::max(longest, getTextRealLen(line.toStdString()));
    }
    const int markers = static_cast<int>(text.count(QStringLiteral("@1")) + text.count(QStringLiteral("@2")));
    return QSize(longest * 6 + 4 + 2 * markers + 1, static_cast<int>(lines.size()) * 12 + 4 + 1);
}

void ToolTip::showtip(const QString& text) {
    if (m_tip || text.isEmpty() || m_time <= 0) {
        return;
    }
    QString html;
    for (const auto& r : parseEmphasis(text, true)) {
        QString part = r.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (r.style == 1) {
            part = QStringLiteral("<span style=\"color:red\">") + part + QStringLiteral("</span>");
        } else if (r.style == 2) {
            part = QStringLiteral("<span style=\"color:blue\">") + part + QStringLiteral("</span>");
        }
        html += part;
    }
    auto* tip = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setTextFormat(Qt::RichText);
    tip->setText(QStringLiteral("<span style=\"white-space:pre\">") + html + QStringLiteral("</span>"));
    tip->setFont(programFont(QStringLiteral("宋体"), 9));
    tip->setStyleSheet(
        QStringLiteral("QLabel{background:#ffffe0;border:1px solid black;padding:0px 2px;color:black;}"));
    // The computed size, grown when the installed font draws wider than the classic one.
    QSize size = tipSize(text).expandedTo(tip->sizeHint());
    tip->resize(size);
    const QPoint topLeft = m_widget->mapToGlobal(QPoint(0, 0));
    tip->move(topLeft.x(), topLeft.y() - size.height());
    m_tip = tip;
    tip->show();
    m_timer->start(m_time);
}

void ToolTip::hidetip() {
    m_timer->stop();
    if (m_tip) {
        m_tip->close();
        m_tip = nullptr;
    }
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        if (event->type() == QEvent::Enter) {
            if (m_seconds) {
                setTime(m_seconds() * 1000);
            }
            showtip(m_text);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide ||
                   event->type() == QEvent::MouseButtonPress) {
            hidetip();
        }
    }
    return QObject::eventFilter(watched, event);
}

ToolTip* createToolTip(QWidget* widget, const QString& text, std::function<int()> seconds) {
    return new ToolTip(widget, widget->window(), std::move(seconds), text);
}

}  // namespace tomewick
