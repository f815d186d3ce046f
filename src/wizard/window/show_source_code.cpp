#include "wizard/window/show_source_code.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <optional>

#include "engine/fetch.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "wizard/pick_preview.h"
#include "wizard/rule_diagnosis.h"
#include "wizard/rule_marks.h"
#include "wizard/source_search.h"
#include "wizard/source_tools.h"
#include "wizard/tag_pick.h"

namespace tomewick {

namespace {

const QStringList STRS_COMBOBOX_FONT_SIZE = {"7",  "8",  "9",  "10", "11", "12", "13",
                                             "14", "16", "18", "20", "22", "24"};
const QStringList STRS_COMBOBOX_FIND_SELECT = {"快速定位章节正文部分", "快速定位链接代码（目录常用）",
                                               "快速定位章节关键字"};
const QStringList STRS_COMBOBOX_SOURCE_TAGS = {"p",     "a",     "div",    "li",   "ul",    "dd",   "span",
                                               "H系列", "title", "script", "body", "table", "meta", "link"};
const QStringList STRS_COMBOBOX_SOURCE_ATTRIBUTES = {"id",     "class", "title", "name",
                                                     "target", "style", "href"};

// Search marks: the red "Empha" text; the rule's elements: a pale green ground under them.
const QColor COLOR_RULE_MARK = QColor(0xD8, 0xF0, 0xD0);

// A rule the wizard would refuse to test marks nothing.
bool isCompleteRule(const ViewerRule& r) {
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
    if ((r.model == 0 || r.model == 3) && blank(r.name)) {
        return false;
    }
    if ((r.model >= 1 && r.model <= 3) && r.attribute.empty()) {
        return false;
    }
    return !(r.model >= 2 && r.value.empty());
}

QList<QPair<int, int>> toQtRanges(const std::string& text, const std::vector<TextRange>& ranges) {
    QList<QPair<int, int>> out;
    for (const auto& [start, length] : utf16Ranges(text, ranges)) {
        out.append({static_cast<int>(start), static_cast<int>(length)});
    }
    return out;
}

// Line ends as the view holds them, so character positions of the text and the view agree.
QString viewText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

}  // namespace

showSourceCode::showSourceCode(AppContext& ctx, const QString& address, int kind, const QString& encoding,
                               const ViewerRule& rule, SourceCodeReceiver* receiver, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_ctx(ctx),
      m_receiver(receiver),
      str_address(address),
      int_kind(kind),
      str_encoding(encoding),
      m_rule(rule) {
    setAttribute(Qt::WA_DeleteOnClose);
    initUI();
    init_datas();
    QTimer::singleShot(0, this, &showSourceCode::onLoad);
}

showSourceCode::~showSourceCode() = default;

void showSourceCode::initUI() {
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), "scode.ico"));
    setMinimumSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOnScreen(this, QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT));
    const auto images = m_ctx.folder.imagesDir();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("字号"), this));
    ctrl_cmbFontSize = new QComboBox(this);
    ctrl_cmbFontSize->setObjectName("ctrl_cmbFontSize");
    ctrl_cmbFontSize->setMinimumContentsLength(5);
    row1->addWidget(ctrl_cmbFontSize);
    row1->addWidget(new QLabel(QStringLiteral("查找"), this));
    ctrl_cmbFind = new QComboBox(this);
    ctrl_cmbFind->setObjectName("ctrl_cmbFind");
    ctrl_cmbFind->setEditable(true);
    ctrl_cmbFind->setInsertPolicy(QComboBox::NoInsert);
    ctrl_cmbFind->setMinimumContentsLength(35);
    row1->addWidget(ctrl_cmbFind, 1);
    ctrl_chkRegular = new QCheckBox(QStringLiteral("正则"), this);
    ctrl_chkRegular->setObjectName("ctrl_chkRegular");
    row1->addWidget(ctrl_chkRegular);
    auto* find = new QPushButton(loadIcon(images, "find.png"), QStringLiteral("查找"), this);
    find->setObjectName("ctrl_btnFind");
    m_loadButtons.append(find);
    row1->addWidget(find);
    layout->addLayout(row1);

    struct Tool {
        const char* object;
        const char* text;
        const char* image;
        const char* tip;
        void (showSourceCode::*handler)();
    };
    const std::array<Tool, 6> tools = {{
        {"ctrl_btnSplit", "分段", "split.png",
         "@1标签智能分段@1，分析代码并在合适位置添加换行符，使代码简洁易读", &showSourceCode::onSplit},
        {"ctrl_btnTrim", "修整", "trim.png",
         "@1删除标签间空格@1，即清除HTML标签间多余行及空格，使代码简洁易读", &showSourceCode::onTrim},
        {"ctrl_btnIndent", "缩进", "indent.png",
         "@1删除标签前空格@1，即删除HTML标签前的缩进空格，使代码简洁易读", &showSourceCode::onIndent},
        {"ctrl_btnReduce", "化简", "reduce.png",
         "@1删除无用标签@1，即清除与规则无关的标签如：@2<script>@2，使代码简洁易读",
         &showSourceCode::onReduce},
        {"ctrl_btnAnalysis", "分析", "analysis.png",
         "@1定位关键代码@1，区分@2目录页@2、@2章节页@2，分析关键标签并设为@1红色字体@1",
         &showSourceCode::onAnalysis},
        {"ctrl_btnRefresh", "刷新", "refresh.png", "@1重新加载代码@1，即重新读取并刷新网页代码",
         &showSourceCode::onLoad},
    }};
    auto* row2 = new QHBoxLayout;
    for (const Tool& tool : tools) {
        auto* button = new QToolButton(this);
        button->setObjectName(tool.object);
        button->setText(QString::fromUtf8(tool.text));
        button->setIcon(loadIcon(images, tool.image));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        addToolTip(button, QString::fromUtf8(tool.tip));
        connect(button, &QToolButton::clicked, this, tool.handler);
        row2->addWidget(button);
        m_loadButtons.append(button);
    }
    row2->addStretch(1);
    row2->addWidget(new QLabel(QStringLiteral("标签名搜索"), this));
    ctrl_cmbTagName = new QComboBox(this);
    ctrl_cmbTagName->setObjectName("ctrl_cmbTagName");
    ctrl_cmbTagName->setEditable(true);
    ctrl_cmbTagName->setInsertPolicy(QComboBox::NoInsert);
    ctrl_cmbTagName->setMinimumContentsLength(8);
    row2->addWidget(ctrl_cmbTagName);
    row2->addWidget(new QLabel(QStringLiteral("属性名搜索"), this));
    ctrl_cmbAttrName = new QComboBox(this);
    ctrl_cmbAttrName->setObjectName("ctrl_cmbAttrName");
    ctrl_cmbAttrName->setEditable(true);
    ctrl_cmbAttrName->setInsertPolicy(QComboBox::NoInsert);
    ctrl_cmbAttrName->setMinimumContentsLength(8);
    row2->addWidget(ctrl_cmbAttrName);
    layout->addLayout(row2);

    ctrl_textCode = new QPlainTextEdit(this);
    ctrl_textCode->setObjectName("ctrl_textCode");
    ctrl_textCode->setUndoRedoEnabled(true);
    ctrl_textCode->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ctrl_textCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_textCode->setFont(programFont(QStringLiteral("宋体"), 12));
    ctrl_textCode->viewport()->installEventFilter(this);
    layout->addWidget(ctrl_textCode, 1);

    ctrl_status = makeStatusLine(this, 2, 9);
    ctrl_status->setObjectName("ctrl_status");
    layout->addWidget(ctrl_status);

    connect(ctrl_cmbFontSize, &QComboBox::activated, this, &showSourceCode::onFontSize);
    connect(ctrl_cmbFind, &QComboBox::activated, this, &showSourceCode::onSelectFindMode);
    connect(find, &QPushButton::clicked, this, &showSourceCode::onSearch);
    // Enter on a text that names an entry arrives as the entry's choice; only other texts are searched here.
    connect(ctrl_cmbFind->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ctrl_cmbFind->findText(ctrl_cmbFind->currentText()) < 0) {
            onSearch();
        }
    });
    connect(ctrl_cmbTagName, &QComboBox::activated, this, &showSourceCode::onTagSearch);
    connect(ctrl_cmbTagName->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ctrl_cmbTagName->findText(ctrl_cmbTagName->currentText()) < 0) {
            onTagSearch();
        }
    });
    connect(ctrl_cmbAttrName, &QComboBox::activated, this, &showSourceCode::onAttrSearch);
    connect(ctrl_cmbAttrName->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ctrl_cmbAttrName->findText(ctrl_cmbAttrName->currentText()) < 0) {
            onAttrSearch();
        }
    });
    createMenu();
}

void showSourceCode::init_datas() {
    ctrl_cmbFontSize->addItems(STRS_COMBOBOX_FONT_SIZE);
    ctrl_cmbFontSize->setCurrentText(QStringLiteral("12"));
    ctrl_cmbFind->addItems(STRS_COMBOBOX_FIND_SELECT);
    ctrl_cmbFind->setCurrentIndex(-1);
    ctrl_cmbFind->setEditText({});
    ctrl_cmbTagName->addItems(STRS_COMBOBOX_SOURCE_TAGS);
    ctrl_cmbTagName->setCurrentIndex(-1);
    ctrl_cmbTagName->setEditText({});
    ctrl_cmbAttrName->addItems(STRS_COMBOBOX_SOURCE_ATTRIBUTES);
    ctrl_cmbAttrName->setCurrentIndex(-1);
    ctrl_cmbAttrName->setEditText({});
}

void showSourceCode::createMenu() {
    const auto images = m_ctx.folder.imagesDir();
    ctrl_menu = new QMenu(this);
    ctrl_menu->setObjectName("ctrl_menu");
    ctrl_menu->addAction(loadIcon(images, "refresh.png"), QStringLiteral("重新加载代码"), this,
                         &showSourceCode::onLoad);
    ctrl_menu->addSeparator();
    ctrl_menu->addAction(loadIcon(images, "split.png"), QStringLiteral("标签智能分段"), this,
                         &showSourceCode::onSplit);
    ctrl_menu->addAction(loadIcon(images, "trim.png"), QStringLiteral("删标签间空格"), this,
                         &showSourceCode::onTrim);
    ctrl_menu->addAction(loadIcon(images, "indent.png"), QStringLiteral("删标签前空格"), this,
                         &showSourceCode::onIndent);
    ctrl_menu->addAction(loadIcon(images, "reduce.png"), QStringLiteral("清除无用标签"), this,
                         &showSourceCode::onReduce);
    ctrl_menu->addAction(loadIcon(images, "analysis.png"), QStringLiteral("定位关键代码"), this,
                         &showSourceCode::onAnalysis);
    ctrl_menu->addSeparator();
    ctrl_actTagName = ctrl_menu->addAction(loadIcon(images, "tag01.png"), QStringLiteral("提取标签名规则"));
    ctrl_actTagName->setObjectName("ctrl_actTagName");
    ctrl_menuAttrName = ctrl_menu->addMenu(loadIcon(images, "tag02.png"), QStringLiteral("提取属性名规则"));
    ctrl_menuAttrName->setObjectName("ctrl_menuAttrName");
    ctrl_menuAttrValue = ctrl_menu->addMenu(loadIcon(images, "tag03.png"), QStringLiteral("提取属性名+值"));
    ctrl_menuAttrValue->setObjectName("ctrl_menuAttrValue");
    ctrl_menuTagAttrValue =
        ctrl_menu->addMenu(loadIcon(images, "tag04.png"), QStringLiteral("标称名+属性+值"));
    ctrl_menuTagAttrValue->setObjectName("ctrl_menuTagAttrValue");
}

void showSourceCode::addToolTip(QWidget* widget, const QString& text) {
    createToolTip(widget, text, [this] { return m_ctx.settings.TipTime; });
}

void showSourceCode::setStatus(const QString& text) {
    setStatusContent(ctrl_status, text);
}

QString showSourceCode::kindLabel() const {
    return int_kind == 0 ? QStringLiteral("【目录页】") : QStringLiteral("【章节页】");
}

void showSourceCode::reloadHtmlCode(const QString& address, int kind, const QString& encoding,
                                    const ViewerRule& rule) {
    str_address = address;
    int_kind = kind;
    str_encoding = encoding;
    m_rule = rule;
    if (m_loading) {
        // The page being fetched is no longer wanted: stop it and fetch this one.
        m_reloadPending = true;
        m_cancelLoad = true;
        return;
    }
    onLoad();
}

void showSourceCode::setCurrentRule(const ViewerRule& rule) {
    m_rule = rule;
    markRule();
    applyMarks();
    if (!m_ruleNote.isEmpty() && !m_loading) {
        setStatus(m_ruleNote);
    }
}

void showSourceCode::onEscape() {
    if (m_loading) {
        m_cancelLoad = true;
    } else {
        close();
    }
}

void showSourceCode::setLoadingControls(bool loading) {
    for (QWidget* w : m_loadButtons) {
        w->setEnabled(!loading);
    }
    if (loading) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    if (m_receiver) {
        m_receiver->sourceViewerBusy(loading);
    }
}

void showSourceCode::onLoad() {
    if (m_loading) {
        return;
    }
    setWindowTitle(QStringLiteral("查看HTML源代码——") + kindLabel() + str_address);
    m_loading = true;
    m_cancelLoad = false;
    setLoadingControls(true);
    QElapsedTimer clock;
    clock.start();
    const QString what = kindLabel();
    auto showWait = [this, &clock, what] {
        setStatus(QStringLiteral("正在获取@1%1@1的网页源代码…（%2秒），按 Esc 可停止。")
                      .arg(what)
                      .arg(clock.elapsed() / 1000));
    };
    showWait();
    QTimer tick;
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, showWait);
    tick.start();
    auto response = std::make_shared<std::optional<HttpResponse>>();
    const std::string address = str_address.toStdString();
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    // Off the window's thread: the wizard and this window answer while the site is slow.
    runBackgroundJob(
        nullptr,
        [response, address, timeout, tries, fetch = m_fetch, kind = int_kind](ProgressReporter&) {
            FetchContextScope scope(fetch.get());
            PageKindScope page(kind == 0 ? PageKind::Contents : PageKind::Chapter);
            *response = getHtmlRequests(address, timeout, tries);
        },
        [this] { return m_cancelLoad; });
    tick.stop();
    m_loading = false;
    setLoadingControls(false);
    if (m_closeAfterLoad) {
        close();
        return;
    }
    if (m_reloadPending) {
        m_reloadPending = false;
        onLoad();
        return;
    }
    if (m_cancelLoad) {
        setStatus(QStringLiteral("已停止获取@1%1@1的网页源代码，可用【刷新】重新加载。").arg(what));
        emit loadFinished();
        return;
    }
    // An error page (404, 500 …) is no page of the site either: it must not read as loaded.
    if (!isGoodResponse(*response)) {
        m_loaded = false;
        QString text = QStringLiteral("打开链接错误，请检查“@2%1@2”链接是否正确！").arg(str_address);
        if (*response) {
            text += QStringLiteral("（服务器返回 %1）").arg((*response)->status);
        }
        setStatus(text);
        emit loadFinished();
        return;
    }
    const std::string chosen = str_encoding.toStdString();
    const bool detect = chosen.empty() || chosen == "自动检测" || chosen == "同目录页";
    const std::string code = detect ? getSiteCode(*response) : chosen;
    replaceText(viewText(q(breakAfterParagraphTags(getHtmlContent(**response, 0, code)))));
    m_loaded = true;
    QString status =
        QStringLiteral(
            "@1%1@1的网页源代码已成功加载，可以使用工具栏的命令快速分析规则！@2右键菜单@2将提供不少功能！！")
            .arg(kindLabel());
    if (!m_ruleNote.isEmpty()) {
        status += "\n" + m_ruleNote;
    }
    setStatus(status);
    emit loadFinished();
}

void showSourceCode::replaceText(const QString& text) {
    m_searchRanges.clear();
    // Setting the whole text starts a new undo history: a tool cannot be undone, the user's own edits can.
    ctrl_textCode->setPlainText(text);
    markRule();
    applyMarks();
}

void showSourceCode::markRule() {
    m_ruleRanges.clear();
    m_ruleNote.clear();
    if (!isCompleteRule(m_rule)) {
        return;
    }
    const std::string text = ctrl_textCode->toPlainText().toStdString();
    auto ranges =
        tomewick::ruleMarks(text, m_rule.model, m_rule.name, m_rule.attribute, m_rule.value, m_rule.regular);
    if (ranges && !ranges->ranges.empty()) {
        m_ruleRanges = toQtRanges(text, ranges->ranges);
        m_ruleNote =
            QStringLiteral("当前规则在本页选中 @1%1@1 处，已用绿色底纹标出。").arg(m_ruleRanges.size());
        return;
    }
    // Nothing selected: say at which step of the rule, as the wizard's tests do.
    const ContentsDiagnosis why =
        diagnoseContentsRule(text, str_address.toStdString(), m_rule.model, m_rule.name, m_rule.attribute,
                             m_rule.value, m_rule.regular);
    m_ruleNote = QStringLiteral("当前规则在本页没有选中任何内容：") + q(why.message());
}

void showSourceCode::applyMarks() {
    QList<QTextEdit::ExtraSelection> selections;
    auto add = [&](const QList<QPair<int, int>>& ranges, const QTextCharFormat& format) {
        for (const auto& [start, length] : ranges) {
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(ctrl_textCode->document());
            s.cursor.setPosition(start);
            s.cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            s.format = format;
            selections.append(s);
        }
    };
    QTextCharFormat rule;
    rule.setBackground(COLOR_RULE_MARK);
    QTextCharFormat empha;  // the "Empha" mark
    empha.setForeground(COLOR_EMPHA1);
    add(m_ruleRanges, rule);
    add(m_searchRanges, empha);
    ctrl_textCode->setExtraSelections(selections);
}

QList<QPair<int, int>> showSourceCode::marks() const {
    // Marks follow the user's edits as the view moves them.
    QList<QPair<int, int>> out;
    for (const QTextEdit::ExtraSelection& s : ctrl_textCode->extraSelections()) {
        if (s.format.foreground().color() == COLOR_EMPHA1) {
            out.append({s.cursor.selectionStart(), s.cursor.selectionEnd() - s.cursor.selectionStart()});
        }
    }
    return out;
}

QList<QPair<int, int>> showSourceCode::ruleMarks() const {
    return m_ruleRanges;
}

int showSourceCode::searchPatter(const QString& text, const QString& pattern, int regular) {
    m_searchError.clear();
    m_searchNote.clear();
    if (ctrl_textCode->toPlainText() != text) {
        replaceText(text);
    }
    m_searchRanges.clear();
    const std::string utf8 = ctrl_textCode->toPlainText().toStdString();
    auto found = searchSource(utf8, pattern.toStdString(), regular != 0);
    if (!found) {
        m_searchError = q(found.error());
        applyMarks();
        return 0;
    }
    m_searchRanges = toQtRanges(utf8, found->ranges);
    applyMarks();
    if (!m_searchRanges.isEmpty()) {
        QTextCursor cursor(ctrl_textCode->document());
        cursor.setPosition(m_searchRanges.front().first);
        ctrl_textCode->setTextCursor(cursor);
        ctrl_textCode->ensureCursorVisible();
    }
    if (found->capped) {
        m_searchNote = QStringLiteral("匹配过多，只标记了前 %1 处").arg(INT_MAX_SOURCE_MARKS);
    } else if (found->ranges.empty() && found->emptyMatches > 0) {
        m_searchNote = QStringLiteral("表达式只匹配到空文本，没有可标记的内容");
    }
    return static_cast<int>(m_searchRanges.size());
}

void showSourceCode::onFontSize(int index) {
    QFont font = ctrl_textCode->font();
    font.setPointSize(ctrl_cmbFontSize->itemText(index).toInt());
    ctrl_textCode->setFont(font);
}

void showSourceCode::onSelectFindMode(int index) {
    if (ctrl_textCode->toPlainText().size() < 3 || index < 0 || index >= STRS_COMBOBOX_FIND_SELECT.size()) {
        return;
    }
    const QString& label = STRS_COMBOBOX_FIND_SELECT[index];
    QString pattern;
    QString status;
    if (index == 0) {
        pattern = q(STR_SOURCE_TEXT_PATTERN);
        status = QStringLiteral(
            "已将“@2%1@2”转换为正则表达式，后面的 @1200@1 为连续出现普通文本的个数，可根据情况修改。");
    } else if (index == 1) {
        pattern = q(sourceLinkPattern(str_address.toStdString()));
        status = QStringLiteral("已将“@2%1@2”转换为正则表达式。");
    } else {
        pattern = q(sourceChapterTitlePattern());
        status = QStringLiteral("已将“@2%1@2”转换为正则表达式，熟悉该表达式的可以手动修改。");
    }
    ctrl_cmbFind->setEditText(pattern);
    ctrl_chkRegular->setChecked(true);
    setStatus(status.arg(label));
}

namespace {
// A search's own status, with the note on its marks when there is one.
QString withSearchNote(const QString& status, const QString& note) {
    return note.isEmpty() ? status : status + QStringLiteral("（%1）").arg(note);
}
}  // namespace

void showSourceCode::onSearch() {
    const QString text = ctrl_textCode->toPlainText();
    const QString pattern = ctrl_cmbFind->currentText();
    if (text.size() < 3 || pattern.isEmpty()) {
        return;
    }
    const int count = searchPatter(text, pattern, ctrl_chkRegular->isChecked() ? 1 : 0);
    if (!m_searchError.isEmpty()) {
        setStatus(QStringLiteral("正则表达式有误，未能查找：@1%1@1").arg(m_searchNote));
        return;
    }
    setStatus(withSearchNote(QStringLiteral("已匹配到 @1%1@1 处关键字或表达式并标记为红色。").arg(count),
                             m_searchNote));
}

void showSourceCode::onSplit() {
    const QString text = ctrl_textCode->toPlainText();
    if (text.size() < 3) {
        return;
    }
    auto split = splitTags(text.toStdString());
    if (!split) {
        setStatus(QStringLiteral("未能匹配到需要分段的标签！"));
        return;
    }
    replaceText(q(*split));
    setStatus(QStringLiteral("已对部分连续的标签进行分段，便代码更加简洁易读！"));
}

void showSourceCode::shortenWith(std::string (*tool)(std::string_view), const QString& done,
                                 const QString& none) {
    const QString text = ctrl_textCode->toPlainText();
    if (text.size() < 3) {
        return;
    }
    const QString shorter = q(tool(text.toStdString()));
    if (shorter.size() < text.size()) {
        replaceText(shorter);
        setStatus(done);
    } else {
        setStatus(none);
    }
}

void showSourceCode::onTrim() {
    shortenWith(trimBetweenTags, QStringLiteral("已清空标签间多余的空格，让代码更加得简洁。"),
                QStringLiteral("未发现标签间存在多余的空格。"));
}

void showSourceCode::onIndent() {
    shortenWith(removeTagIndent, QStringLiteral("已清空标签的缩进空格。"),
                QStringLiteral("未发现标签前存在多余的空格。"));
}

void showSourceCode::onReduce() {
    const QString text = ctrl_textCode->toPlainText();
    if (text.size() < 3) {
        return;
    }
    ReducedSource reduced = removeUselessTags(text.toStdString());
    if (reduced.count > 0) {
        replaceText(q(reduced.html));
    }
    setStatus(QStringLiteral("已清除掉@1 %1 @1处无用的代码段！").arg(reduced.count));
}

void showSourceCode::onAnalysis() {
    const QString text = ctrl_textCode->toPlainText();
    if (text.size() < 3) {
        return;
    }
    if (int_kind == 0) {
        const int count = searchPatter(text, q(sourceLinkPattern(str_address.toStdString())), 1);
        setStatus(withSearchNote(
            QStringLiteral("已匹配到 @1%1@1 处本站链接并标记为红色，请查看是否为关键代码。").arg(count),
            m_searchNote));
    } else {
        const int count = searchPatter(text, q(STR_SOURCE_TEXT_PATTERN), 1);
        setStatus(withSearchNote(
            QStringLiteral("已匹配到 @1%1@1 处疑似章节正文部分并已标记为红色，请查看是否正确。").arg(count),
            m_searchNote));
    }
}

void showSourceCode::onTagSearch() {
    const QString text = ctrl_textCode->toPlainText();
    const QString name = ctrl_cmbTagName->currentText();
    if (text.size() < 3 || name.isEmpty()) {
        return;
    }
    int count = searchPatter(text, q(tagSearchPattern(name.toStdString())), 1);
    if (count == 0 && m_searchError.isEmpty()) {
        count = searchPatter(text, q(tagOnlyPattern(name.toStdString())), 1);
    }
    if (!m_searchError.isEmpty()) {
        setStatus(QStringLiteral("标签名“@2%1@2”不能用于查找：@1%2@1").arg(name, m_searchError));
        return;
    }
    setStatus(withSearchNote(
        QStringLiteral("已匹配到 @1%1@1 个“@2<%2>@2”标签及其内容，并标记为红色（存在嵌套时数量可能不正确）。")
            .arg(count)
            .arg(name),
        m_searchNote));
}

void showSourceCode::onAttrSearch() {
    const QString text = ctrl_textCode->toPlainText();
    const QString name = ctrl_cmbAttrName->currentText();
    if (text.size() < 3 || name.isEmpty()) {
        return;
    }
    const int count = searchPatter(text, q(attributeSearchPattern(name.toStdString())), 1);
    if (!m_searchError.isEmpty()) {
        setStatus(QStringLiteral("属性名“@2%1@2”不能用于查找：@1%2@1").arg(name, m_searchError));
        return;
    }
    setStatus(withSearchNote(
        QStringLiteral("已匹配到 @1%1@1 个标签中存在“@1%2@1”属性名，已标记为红色。").arg(count).arg(name),
        m_searchNote));
}

void showSourceCode::transmitTagInfos(int model, const QString& name, const QString& attribute,
                                      const QString& value) {
    if (m_receiver) {
        m_receiver->receiveTagInfo(int_kind, model, name, attribute, value);
    }
    // The wizard's rule is now the picked one: show what it selects.
    m_rule.model = model;
    if (model == 0 || model == 3) {
        m_rule.name = name.toStdString();
    }
    if (model >= 1) {
        m_rule.attribute = attribute.toStdString();
    }
    if (model >= 2) {
        m_rule.value = value.toStdString();
    }
    markRule();
    applyMarks();
    // What the picked rule selects, at once: the links of a contents rule, the text of a chapter rule.
    m_pickNote =
        q(pickPreview(int_kind, ctrl_textCode->toPlainText().toStdString(), str_address.toStdString(), model,
                      m_rule.name, m_rule.attribute, m_rule.value, m_rule.regular));
    if (m_receiver) {
        m_receiver->sourceViewerNote(m_pickNote);
    }
    setStatus(QStringLiteral("已将当前选中的标签规则填写到任务导航窗口中的@2%1规则@2中。")
                  .arg(int_kind == 0 ? QStringLiteral("目录页") : QStringLiteral("章节页")) +
              QStringLiteral("\n") + m_pickNote);
}

QMenu* showSourceCode::buildTagMenu(int pos) {
    ctrl_menuAttrName->clear();
    ctrl_menuAttrValue->clear();
    ctrl_menuTagAttrValue->clear();
    QObject::disconnect(m_tagNameHandover);
    const QString text = ctrl_textCode->toPlainText();
    pos = std::clamp(pos, 0, static_cast<int>(text.size()));
    const std::string utf8 = text.toStdString();
    const auto tag = tagAt(utf8, static_cast<std::size_t>(text.left(pos).toUtf8().size()));
    const bool hasTag = tag.has_value();
    const bool hasAttributes = hasTag && !tag->attributes.empty();
    ctrl_actTagName->setEnabled(hasTag);
    ctrl_menuAttrName->setEnabled(hasAttributes);
    ctrl_menuAttrValue->setEnabled(hasAttributes);
    ctrl_menuTagAttrValue->setEnabled(hasAttributes);
    if (!hasTag) {
        return ctrl_menu;
    }

    // The tag is selected in the view so the user sees what the entries refer to.
    const auto range = utf16Ranges(utf8, {{tag->begin, tag->end}}).front();
    QTextCursor cursor(ctrl_textCode->document());
    cursor.setPosition(static_cast<int>(range.first));
    cursor.setPosition(static_cast<int>(range.first + range.second), QTextCursor::KeepAnchor);
    ctrl_textCode->setTextCursor(cursor);
    ctrl_textCode->setFocus();

    const QString name = q(tag->name);
    m_tagNameHandover =
        connect(ctrl_actTagName, &QAction::triggered, this, [this, name] { transmitTagInfos(0, name); });
    for (const auto& [attr, value] : tag->attributes) {
        const QString a = q(attr);
        const QString v = q(value);
        const QString shown = q(tagMenuValue(value));
        ctrl_menuAttrName->addAction(QStringLiteral("属性名:%1").arg(a), this,
                                     [this, a] { transmitTagInfos(1, {}, a); });
        ctrl_menuAttrValue->addAction(QStringLiteral("%1=\"%2\"").arg(a, shown), this,
                                      [this, a, v] { transmitTagInfos(2, {}, a, v); });
        ctrl_menuTagAttrValue->addAction(QStringLiteral("<%1 %2=\"%3\">").arg(name, a, shown), this,
                                         [this, name, a, v] { transmitTagInfos(3, name, a, v); });
    }
    return ctrl_menu;
}

void showSourceCode::onRightClick(const QPoint& pos) {
    QTextCursor cursor = ctrl_textCode->cursorForPosition(pos);
    ctrl_textCode->setTextCursor(cursor);
    ctrl_textCode->ensureCursorVisible();
    buildTagMenu(cursor.position())->popup(ctrl_textCode->viewport()->mapToGlobal(pos));
}

bool showSourceCode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_textCode->viewport() && event->type() == QEvent::ContextMenu) {
        onRightClick(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void showSourceCode::keyPressEvent(QKeyEvent* event) {
    // Esc stops a fetch under way, else closes the viewer (the text view leaves Esc to its window).
    if (event->key() == Qt::Key_Escape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void showSourceCode::closeEvent(QCloseEvent* event) {
    if (m_loading) {
        // The fetch stops first; the window closes once its wait has returned.
        m_cancelLoad = true;
        m_closeAfterLoad = true;
        event->ignore();
        return;
    }
    if (m_receiver) {
        m_receiver->sourceViewerClosed();
    }
    m_receiver = nullptr;
    event->accept();
}

}  // namespace tomewick
