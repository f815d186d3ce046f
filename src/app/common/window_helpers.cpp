#include "app/common/window_helpers.h"

#include "engine/log.h"
#include "engine/text_list.h"
#include "storage/rule_description.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// Resources of a static library must be registered by name from outside any namespace.
static void initTomewickResources() {
    Q_INIT_RESOURCE(tomewick);
}

namespace tomewick {

void initEmbeddedResources() {
    initTomewickResources();
}

namespace {

const QStringList SERIF_FALLBACKS = {"SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC",
                                     "WenQuanYi Micro Hei"};
const QStringList SANS_FALLBACKS = {"SimHei", "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei"};

constexpr int ROLE_ROW_ID = Qt::UserRole;
constexpr int ROLE_ROW_TAG = Qt::UserRole + 1;
const char* const BUTTON_SCHEME = "tomewick-button:";

QTextCharFormat emphasisFormat(int style) {
    QTextCharFormat f;
    if (style == 1) {
        f.setForeground(COLOR_EMPHA1);
    } else if (style == 2) {
        f.setForeground(COLOR_EMPHA2);
    }
    return f;
}

// Row height and per-column alignment for the program's lists.
class ListDelegate : public QStyledItemDelegate {
public:
    ListDelegate(int height, QList<Qt::Alignment> aligns, QObject* parent)
        : QStyledItemDelegate(parent), m_height(height), m_aligns(std::move(aligns)) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_height);
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        Qt::Alignment a = index.column() < m_aligns.size() ? m_aligns[index.column()] : Qt::AlignLeft;
        option->displayAlignment = a | Qt::AlignVCenter;
    }

private:
    int m_height;
    QList<Qt::Alignment> m_aligns;
};

void reselect(QTreeWidget* tree, const QList<QTreeWidgetItem*>& rows) {
    tree->clearSelection();
    for (auto* item : rows) {
        item->setSelected(true);
    }
}

}  // namespace

// ---- fonts ------------------------------------------------------------------------------------------

void installFontFallbacks() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), SERIF_FALLBACKS);
    QFont::insertSubstitutions(QStringLiteral("黑体"), SANS_FALLBACKS);
}

QFont programFont(const QString& family, int pointSize, bool bold) {
    QFont f(family, pointSize);
    QStringList families{family};
    families << (family == QStringLiteral("黑体") ? SANS_FALLBACKS : SERIF_FALLBACKS);
    f.setFamilies(families);
    f.setBold(bold);
    return f;
}

// ---- emphasis -----------------------------------------------------------------------------------------

std::vector<EmphasisRun> parseEmphasis(const QString& text, bool singleLine) {
    static const QRegularExpression multi(QStringLiteral("(@[12])(.+?)\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression single(QStringLiteral("(@[12])(.+?)\\1"));
    const QRegularExpression& re = singleLine ? single : multi;
    std::vector<EmphasisRun> runs;
    qsizetype pos = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        if (m.capturedStart() > pos) {
            runs.push_back({text.mid(pos, m.capturedStart() - pos), 0});
        }
        runs.push_back({m.captured(2), m.captured(1) == QStringLiteral("@1") ? 1 : 2});
        pos = m.capturedEnd();
    }
    if (pos < text.size()) {
        runs.push_back({text.mid(pos), 0});
    }
    return runs;
}

QString stripEmphasis(const QString& text, bool singleLine) {
    QString out;
    for (const auto& r : parseEmphasis(text, singleLine)) {
        out += r.text;
    }
    return out;
}

// ---- status line --------------------------------------------------------------------------------------

StatusView::StatusView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setUndoRedoEnabled(false);
}

void StatusView::appendButton(const QString& label, std::function<void()> action, const QFont& font,
                              const QColor& color) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setFont(font);
    f.setForeground(color);
    f.setBackground(palette().button());
    f.setAnchor(true);
    f.setAnchorHref(QString::fromLatin1(BUTTON_SCHEME) + QString::number(m_buttons.size()));
    c.insertText(QStringLiteral(" ") + label + QStringLiteral(" "), f);
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    m_buttons.push_back({label, std::move(action)});
}

void StatusView::clearButtons() {
    m_buttons.clear();
}

bool StatusView::clickButton(const QString& label) {
    for (const auto& b : m_buttons) {
        if (b.label == label) {
            auto action = b.action;  // the action may rewrite this view
            if (action) {
                action();
            }
            return true;
        }
    }
    return false;
}

QStringList StatusView::buttonLabels() const {
    QStringList out;
    for (const auto& b : m_buttons) {
        out << b.label;
    }
    return out;
}

void StatusView::mouseMoveEvent(QMouseEvent* event) {
    const bool overButton = anchorAt(event->position().toPoint()).startsWith(QLatin1String(BUTTON_SCHEME));
    viewport()->setCursor(overButton ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void StatusView::mouseReleaseEvent(QMouseEvent* event) {
    const QString href = anchorAt(event->position().toPoint());
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && href.startsWith(QLatin1String(BUTTON_SCHEME))) {
        bool ok = false;
        const int index = href.mid(static_cast<int>(qstrlen(BUTTON_SCHEME))).toInt(&ok);
        if (ok && index >= 0 && index < static_cast<int>(m_buttons.size())) {
            auto action = m_buttons[index].action;
            if (action) {
                action();
            }
        }
    }
}

StatusView* makeStatusLine(QWidget* parent, int lines, int pointSize) {
    auto* view = new StatusView(parent);
    view->setFont(programFont(QStringLiteral("宋体"), pointSize));
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    view->setPalette(pal);
    view->setFrameShape(QFrame::Panel);
    view->setFrameShadow(QFrame::Raised);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int lineHeight = QFontMetrics(view->font()).lineSpacing();
    view->setFixedHeight(lines * lineHeight + 2 * view->frameWidth() +
                         static_cast<int>(view->document()->documentMargin() * 2) + 2);
    return view;
}

void appendEmphasis(QTextEdit* view, const QString& text, bool singleLine) {
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    for (const auto& r : parseEmphasis(text, singleLine)) {
        c.insertText(r.text, emphasisFormat(r.style));
    }
}

void setStatusContent(QTextEdit* view, const QString& text, const QPixmap& image, const QString& text2,
                      const StatusButton* button, bool cleare) {
    if (!view) {
        return;
    }
    auto* status = qobject_cast<StatusView*>(view);
    if (cleare) {
        view->clear();
        if (status) {
            status->clearButtons();
        }
    }
    appendEmphasis(view, text);
    bool tail = false;
    if (!image.isNull()) {
        static int imageSerial = 0;
        const QUrl name(QStringLiteral("status-image:%1").arg(++imageSerial));
        view->document()->addResource(QTextDocument::ImageResource, name, image);
        QTextCursor c(view->document());
        c.movePosition(QTextCursor::End);
        QTextImageFormat f;
        f.setName(name.toString());
        f.setWidth(image.width());
        f.setHeight(image.height());
        c.insertImage(f);
        tail = true;
    }
    if (button && status) {
        status->appendButton(button->label, button->action, button->font, button->color);
        tail = true;
    }
    if (tail || !text2.isEmpty()) {
        appendEmphasis(view, text2);
    }
    view->setReadOnly(true);
    if (cleare) {
        // A new line is read from its start, also when it is wider than a one-line view.
        view->moveCursor(QTextCursor::Start);
        view->horizontalScrollBar()->setValue(0);
    }
}

// ---- tooltips -----------------------------------------------------------------------------------------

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

// ---- lists --------------------------------------------------------------------------------------------

QString rowId(const QTreeWidgetItem* item) {
    return item ? item->data(0, ROLE_ROW_ID).toString() : QString();
}

void setRowId(QTreeWidgetItem* item, const QString& id) {
    item->setData(0, ROLE_ROW_ID, id);
}

QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& id) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (rowId(tree->topLevelItem(i)) == id) {
            return tree->topLevelItem(i);
        }
    }
    return nullptr;
}

void setColumns(QTreeWidget* tree, const QStringList& columns, const QList<int>& widths, int height, int hide,
                const QList<Qt::Alignment>& aligns) {
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setFont(programFont(QStringLiteral("宋体"), 9));
    tree->setIconSize(QSize(16, 16));
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    for (int i = 0; i < columns.size(); ++i) {
        if (i < widths.size()) {
            tree->setColumnWidth(i, widths[i]);
        }
        const Qt::Alignment a = i < aligns.size() ? aligns[i] : Qt::AlignLeft;
        tree->headerItem()->setTextAlignment(i, a | Qt::AlignVCenter);
        tree->setColumnHidden(i, i >= columns.size() - hide && i > 0);
    }
    delete tree->itemDelegate();
    tree->setItemDelegate(new ListDelegate(height, aligns, tree));
}

QString rowTag(const QTreeWidgetItem* item) {
    return item->data(0, ROLE_ROW_TAG).toString();
}

void showInterlacedStyle(QTreeWidget* tree, const QSet<QString>& errs) {
    const int n = tree->topLevelItemCount();
    if (n == 0) {
        return;
    }
    QTreeWidgetItem* firstErr = nullptr;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const bool odd = (i + 1) % 2 == 1;
        const bool err = errs.contains(rowId(item));
        QString tag = err ? (odd ? "err_odd" : "err") : (odd ? "odd" : "");
        item->setData(0, ROLE_ROW_TAG, tag);
        for (int c = 0; c < tree->columnCount(); ++c) {
            item->setBackground(c, odd ? QBrush(COLOR_STRIPE) : QBrush());
            item->setForeground(c, err ? QBrush(Qt::red) : QBrush());
        }
        if (err && !firstErr) {
            firstErr = item;
        }
    }
    if (firstErr) {
        tree->scrollToItem(firstErr);
    }
}

QList<QTreeWidgetItem*> selectedRows(QTreeWidget* tree) {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isSelected()) {
            out << tree->topLevelItem(i);
        }
    }
    return out;
}

int deleteTableItem(QTreeWidget* tree, bool all) {
    int count = 0;
    if (all) {
        count = tree->topLevelItemCount();
        tree->clear();
    } else {
        const auto rows = selectedRows(tree);
        count = static_cast<int>(rows.size());
        qDeleteAll(rows);
    }
    if (tree->topLevelItemCount() > 0) {
        showInterlacedStyle(tree);
    }
    return count;
}

int moveUp(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    const int n = static_cast<int>(rows.size());
    int k = 0;
    while (k < n && tree->indexOfTopLevelItem(rows[k]) == k) {
        ++k;
    }
    for (int j = k; j < n; ++j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        tree->insertTopLevelItem(at - 1, tree->takeTopLevelItem(at));
    }
    if (k < n) {
        reselect(tree, rows);
    }
    return n;
}

int moveDown(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    const int n = static_cast<int>(rows.size());
    const int last = tree->topLevelItemCount() - 1;
    int k = 0;
    while (k < n && tree->indexOfTopLevelItem(rows[n - 1 - k]) == last - k) {
        ++k;
    }
    for (int j = n - 1 - k; j >= 0; --j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        tree->insertTopLevelItem(at + 1, tree->takeTopLevelItem(at));
    }
    if (k < n) {
        reselect(tree, rows);
    }
    return n;
}

int moveTop(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    for (int j = static_cast<int>(rows.size()) - 1; j >= 0; --j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        if (at > 0) {
            tree->insertTopLevelItem(0, tree->takeTopLevelItem(at));
        }
    }
    if (!rows.isEmpty()) {
        reselect(tree, rows);
        tree->scrollToItem(rows.first());
    }
    return static_cast<int>(rows.size());
}

int moveBottom(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    for (auto* item : rows) {
        const int at = tree->indexOfTopLevelItem(item);
        if (at < tree->topLevelItemCount() - 1) {
            tree->addTopLevelItem(tree->takeTopLevelItem(at));
        }
    }
    if (!rows.isEmpty()) {
        reselect(tree, rows);
        tree->scrollToItem(rows.last());
    }
    return static_cast<int>(rows.size());
}

// ---- images -------------------------------------------------------------------------------------------

QPixmap loadImage(const std::filesystem::path& imagesDir, const QString& name) {
    const QString path = QString::fromStdString((imagesDir / name.toStdString()).string());
    QPixmap p;
    if (!p.load(path)) {
        logLine(("loadImage: cannot read image " + path).toStdString());
    }
    return p;
}

QIcon loadIcon(const std::filesystem::path& imagesDir, const QString& name) {
    const QString path = QString::fromStdString((imagesDir / name.toStdString()).string());
    QImageReader reader(path);
    if (!reader.canRead()) {
        logLine(("loadIcon: cannot read image " + path + ": " + reader.errorString()).toStdString());
        return QIcon();
    }
    return QIcon(path);
}

// ---- desktop ------------------------------------------------------------------------------------------

bool isBlankStr(const QString& text) {
    return text.isEmpty();
}

bool openPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        u.host().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(u);
}

void copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// ---- rule lines ---------------------------------------------------------------------------------------

QColor ruleTagColor(const std::string& tag) {
    if (tag == "green") {
        return QColor(0x00, 0x80, 0x00);
    }
    if (tag == "red") {
        return QColor(Qt::red);
    }
    if (tag == "blue") {
        return QColor(Qt::blue);
    }
    return QColor();
}

namespace {

QTextCursor lineEndCursor(QTextEdit* view, int line) {
    QTextCursor c(view->document());
    const QTextBlock block = line >= 0 ? view->document()->findBlockByNumber(line) : QTextBlock();
    if (block.isValid()) {
        c.setPosition(block.position() + block.length() - 1);
    } else {
        c.movePosition(QTextCursor::End);
    }
    return c;
}

void insertRuns(QTextEdit* view, int line, const std::vector<RuleRun>& runs) {
    QTextCursor c = lineEndCursor(view, line);
    for (const auto& r : runs) {
        QTextCharFormat f;
        const QColor color = ruleTagColor(r.tag);
        if (color.isValid()) {
            f.setForeground(color);
        }
        c.insertText(QString::fromStdString(r.text), f);
    }
}

}  // namespace

void insertRule(QTextEdit* view, int line, const QString& name, const QString& value,
                const QString& separator, int length) {
    insertRuns(view, line,
               insertRuleRuns(name.toStdString(), value.toStdString(), separator.toStdString(), length));
}

void insertRuleInfos(QTextEdit* view, int line, int model, const QString& name, const QString& attr,
                     const QString& value, int regular, int length, const QString& separator) {
    insertRuns(view, line,
               insertRuleInfosRuns(model, name.toStdString(), attr.toStdString(), value.toStdString(),
                                   regular, length, separator.toStdString()));
}

}  // namespace tomewick
