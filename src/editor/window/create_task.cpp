#include "editor/window/create_task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dialogs/progress_window.h"
#include "editor/link_check.h"
#include "editor/list_export.h"
#include "editor/task_draft.h"
#include "editor/window/chapter_index_format.h"
#include "editor/window/chapter_list_model.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/settings.h"

namespace tomewick {
namespace fs = std::filesystem;
namespace {

QString count(std::size_t n) {
    return QString::number(static_cast<qulonglong>(n));
}

fs::path toPath(const QString& text) {
    return fs::path(text.toStdString());
}

}  // namespace

createTask::createTask(AppContext& ctx, std::string url, CreateTaskLink* link, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_url(std::move(url)), m_link(link) {
    setObjectName(QStringLiteral("createTask"));
    setWindowTitle(QStringLiteral("生成捕获任务"));
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), QStringLiteral("new.ico")));
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOnScreen(this, size());
    initUI();
}

createTask::~createTask() = default;

void createTask::receiveRules(const RuleList& rules) {
    m_rules = rules;
}

const ChapterList& createTask::chapterList() const {
    return m_model->list();
}

QPixmap createTask::image(const QString& name) const {
    return loadImage(m_ctx.folder.imagesDir(), name);
}

int createTask::ruleInt(int index) const {
    return static_cast<int>(tomewick::ruleInt(m_rules[static_cast<std::size_t>(index)]));
}

QString createTask::ruleQText(int index) const {
    return q(ruleText(m_rules[static_cast<std::size_t>(index)]));
}

// ---- layout -------------------------------------------------------------------------------------------

void createTask::initUI() {
    auto tip = [this] { return m_ctx.settings.TipTime; };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* info = new QGroupBox(QStringLiteral("任务信息"), this);
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(4, 2, 4, 4);
    auto* left = new QWidget(info);
    left->setFixedWidth(350);
    auto* fields = new QGridLayout(left);
    fields->setContentsMargins(0, 0, 0, 0);
    ctrl_entBookName = new QLineEdit(left);
    ctrl_entBookName->setObjectName(QStringLiteral("ctrl_entBookName"));
    ctrl_entBookName->installEventFilter(this);
    ctrl_entSavePath = new QLineEdit(left);
    ctrl_entSavePath->setObjectName(QStringLiteral("ctrl_entSavePath"));
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"), left);
    ctrl_btnBrowse->setObjectName(QStringLiteral("ctrl_btnBrowse"));
    QFont browseFont = ctrl_btnBrowse->font();
    browseFont.setPointSize(10);
    ctrl_btnBrowse->setFont(browseFont);
    ctrl_btnBrowse->setAutoDefault(false);
    fields->addWidget(new QLabel(QStringLiteral("书籍名称"), left), 0, 0);
    fields->addWidget(ctrl_entBookName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("保存位置"), left), 1, 0);
    fields->addWidget(ctrl_entSavePath, 1, 1);
    fields->addWidget(ctrl_btnBrowse, 1, 2);
    infoLayout->addWidget(left);
    ctrl_txtRules = new QTextEdit(info);
    ctrl_txtRules->setObjectName(QStringLiteral("ctrl_txtRules"));
    ctrl_txtRules->setReadOnly(true);
    ctrl_txtRules->setFont(programFont(QStringLiteral("宋体"), 9));
    // A long rule wraps instead of scrolling sideways: a horizontal bar would cover the fourth line.
    ctrl_txtRules->setLineWrapMode(QTextEdit::WidgetWidth);
    ctrl_txtRules->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette rulePalette = ctrl_txtRules->palette();
    rulePalette.setColor(QPalette::Base, rulePalette.color(QPalette::Button));
    ctrl_txtRules->setPalette(rulePalette);
    // Four lines as laid out, measured on the headings themselves: the CJK fallback font stands
    // taller than the metrics of the font asked for.
    QTextDocument probe;
    probe.setDefaultFont(ctrl_txtRules->font());
    probe.setDocumentMargin(ctrl_txtRules->document()->documentMargin());
    probe.setPlainText(QStringLiteral("目录页规则:\n书籍名规则:\n章节页规则:\n  章节分页:"));
    ctrl_txtRules->setFixedHeight(static_cast<int>(std::ceil(probe.size().height())) +
                                  2 * ctrl_txtRules->frameWidth());
    infoLayout->addWidget(ctrl_txtRules, 1);
    layout->addWidget(info);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    initToolbar(bar);
    layout->addLayout(bar);

    m_model = new ChapterListModel(this);
    m_model->setRowIcon(loadIcon(m_ctx.folder.imagesDir(), QStringLiteral("part.png")));
    ctrl_treeChapters = new QTreeView(this);
    ctrl_treeChapters->setObjectName(QStringLiteral("ctrl_treeChapters"));
    ctrl_treeChapters->setModel(m_model);
    ctrl_treeChapters->setRootIsDecorated(false);
    ctrl_treeChapters->setItemsExpandable(false);
    ctrl_treeChapters->setUniformRowHeights(true);
    ctrl_treeChapters->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ctrl_treeChapters->setSelectionBehavior(QAbstractItemView::SelectRows);
    ctrl_treeChapters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrl_treeChapters->setAllColumnsShowFocus(true);
    ctrl_treeChapters->setFont(programFont(QStringLiteral("宋体"), 9));
    ctrl_treeChapters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_treeChapters->verticalScrollBar()->setFixedWidth(16);
    ctrl_treeChapters->installEventFilter(this);
    const QList<int> widths = {20, 200, 250, 25};
    for (int column = 0; column < widths.size(); ++column) {
        ctrl_treeChapters->setColumnWidth(column, widths[column]);
    }
    connect(ctrl_treeChapters->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (!m_syncing) {
                    m_model->applySelectionChange(selected, deselected);
                }
            });
    connect(ctrl_treeChapters, &QTreeView::doubleClicked, this, &createTask::onRename);
    connect(m_model, &QAbstractItemModel::modelReset, this, &createTask::fitSerialColumn);
    layout->addWidget(ctrl_treeChapters, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    struct BottomButton {
        QPushButton** member;
        const char* name;
        QString text;
        const char* image;
        QString tooltip;
    };
    const std::vector<BottomButton> bottom = {
        {&ctrl_btnStart, "ctrl_btnStart", QStringLiteral(" 开始捕获"), "start.png",
         QStringLiteral("生成任务后自动@1进入任务面板@1\n建议先@2多线程@2下载，出错较多时工具会询问是否切换为"
                        "@2单线程@2下载\n若时间充足就选@2单线程@2下载，速度慢但稳定")},
        {&ctrl_btnSave, "ctrl_btnSave", QStringLiteral(" 保存任务"), "save.png",
         QStringLiteral("@1生成任务@1后回到主界面等待下载操作")},
        {&ctrl_btnCancel, "ctrl_btnCancel", QStringLiteral(" 取  消"), "cancel.png",
         QStringLiteral("关闭本窗口，回到规则导航窗口")},
        {&ctrl_btnLeave, "ctrl_btnLeave", QStringLiteral(" 放弃任务"), "leave.png",
         QStringLiteral("@1放弃@1本次新建任务，退回主界面")},
    };
    for (const BottomButton& b : bottom) {
        auto* button =
            new QPushButton(loadIcon(m_ctx.folder.imagesDir(), QString::fromLatin1(b.image)), b.text, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFixedWidth(85);
        button->setAutoDefault(false);
        createToolTip(button, b.tooltip, tip);
        buttons->addWidget(button);
        *b.member = button;
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ctrl_btnStart, &QPushButton::clicked, this, [this] { OK(1); });
    connect(ctrl_btnSave, &QPushButton::clicked, this, [this] { OK(0); });
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ctrl_btnLeave, &QPushButton::clicked, this, &createTask::onGiveUp);
    connect(ctrl_btnBrowse, &QPushButton::clicked, this, &createTask::onBrowse);

    ctrl_status = makeStatusLine(this, 2, 9);
    ctrl_status->setObjectName(QStringLiteral("ctrl_status"));
    ctrl_status->setFrameShadow(QFrame::Sunken);
    layout->addWidget(ctrl_status);

    createToolTip(ctrl_entBookName,
                  QStringLiteral("@1下载任务名@1，可直接引用小说名称\n也可以手动加入作者名或其他信息"), tip);
    createToolTip(ctrl_entSavePath,
                  QStringLiteral("任务的@1保存路径@1，建议以小说名作为目录名\n"
                                 "建议设定为@2空目录@2（最后一级目录会自动创建）"),
                  tip);
}

void createTask::initToolbar(QHBoxLayout* bar) {
    auto tip = [this] { return m_ctx.settings.TipTime; };
    struct Tool {
        const char* name;  // empty: a separator
        const char* image;
        QString tooltip;
        std::function<void()> action;
    };
    const std::vector<Tool> tools = {
        {"ctrl_btnRefresh", "refresh.png", QStringLiteral("@1刷新@1目录信息，即重新读并加载章节信息"),
         [this] { onResreshTask(); }},
        {"", "", {}, {}},
        {"ctrl_btnTop", "top.png", QStringLiteral("将选中的章节@1置顶@1"), [this] { onMove(Move::Top); }},
        {"ctrl_btnUp", "up.png", QStringLiteral("将选中的章节@1上移@1一位"), [this] { onMove(Move::Up); }},
        {"ctrl_btnDown", "down.png", QStringLiteral("将选中的章节@1下移@1一位"),
         [this] { onMove(Move::Down); }},
        {"ctrl_btnBottom", "bottom.png", QStringLiteral("将选中的章节@1置底@1"),
         [this] { onMove(Move::Bottom); }},
        {"ctrl_btnDelete", "delete.png", QStringLiteral("@1删除@1选中的章节"),
         [this] { onDeleteChapters(); }},
        {"", "", {}, {}},
        {"ctrl_btnSelectAll", "all_sel.png", QStringLiteral("@1全选@1/@1空选@1，即选中所有章节或取消选择"),
         [this] { onToggleSelectAll(); }},
        {"ctrl_btnInvert", "rev_sel.png", QStringLiteral("@1反选@1当前选择状态，即选中当前未选择的项目"),
         [this] { onInvertSelection(); }},
        {"", "", {}, {}},
        {"ctrl_btnAddIndex", "audir.png",
         QStringLiteral("为章节标题前@1添加章节号@1\n将按当前章节顺序添加章节号\n@1注意@1会清除原有章节号"),
         [this] { onAddChapterIndex(); }},
        {"ctrl_btnFindTitles", "title.png",
         QStringLiteral("@1查找非正文章节@1并选中\n按常规章节号格式匹配\n存在@2不规范章节标题@2时方便修改"),
         [this] { onFindNonChapterTitles(); }},
        {"ctrl_btnToArabic", "index1.png",
         QStringLiteral("将@1章节序号@1转换为@1阿拉伯数字@1\n如“@2第一百二十三章@2”转换为“@2第123章@2”"),
         [this] { onConvertChapterIndex(0); }},
        {"ctrl_btnToChinese", "index2.png",
         QStringLiteral("将@1章节序号@1转换为@1中文数字@1\n如“@2第123章@2”转换为“@2第一百二十三章@2”"),
         [this] { onConvertChapterIndex(1); }},
        {"ctrl_btnKeepLast", "del_rep2.png",
         QStringLiteral("@1删除重复@1章节，优先保留@2后面@2的章节\n适用于将最后部分章节置前的目录页"),
         [this] { onDeleteRepeat(KeepDuplicate::Last); }},
        {"ctrl_btnKeepFirst", "del_rep1.png",
         QStringLiteral("@1删除重复@1章节，优先保留@2前面@2的章节\n按@2链接内容@2判断是否重复而非章节名"),
         [this] { onDeleteRepeat(KeepDuplicate::First); }},
        {"ctrl_btnUnreachable", "clean.png",
         QStringLiteral("@1删除无效链接@1，即红色显示的章节\n如javascript:、mailto:、#及其他网站的链接"),
         [this] { onDeleteUnreachable(); }},
        {"", "", {}, {}},
        {"ctrl_btnExportText", "notepad.png",
         QStringLiteral("将当前列表中的章节信息@1导出@1到@1文本文件@1中保存"), [this] { onExportToText(); }},
        {"ctrl_btnExportExcel", "excel.png",
         QStringLiteral("将当前列表中的章节信息@1导出@1到@1Excel文档@1中保存"),
         [this] { onExportToExcel(); }},
    };
    for (const Tool& tool : tools) {
        if (!*tool.name) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            bar->addWidget(line);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setIcon(loadIcon(m_ctx.folder.imagesDir(), QString::fromLatin1(tool.image)));
        button->setAutoRaise(true);
        createToolTip(button, tool.tooltip, tip);
        connect(button, &QToolButton::clicked, this, tool.action);
        bar->addWidget(button);
    }
    bar->addStretch();
}

// ---- first fill and loading ---------------------------------------------------------------------------

void createTask::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // After the window is on screen, so the user sees it while the contents load.
        QTimer::singleShot(0, this, &createTask::init_datas);
    }
}

void createTask::init_datas() {
    writeRulePane();
    onResreshTask();
}

void createTask::writeRulePane() {
    ctrl_txtRules->clear();
    QTextCursor cursor(ctrl_txtRules->document());
    QTextCharFormat blue;
    blue.setForeground(ruleTagColor("blue"));
    const QStringList headings = {QStringLiteral("目录页规则:"), QStringLiteral("书籍名规则:"),
                                  QStringLiteral("章节页规则:"), QStringLiteral("  章节分页:")};
    for (int line = 0; line < headings.size(); ++line) {
        if (line > 0) {
            cursor.insertBlock();
        }
        cursor.insertText(headings[line], blue);
    }
    insertRuleInfos(ctrl_txtRules, 0, ruleInt(0), ruleQText(1), ruleQText(2), ruleQText(3), ruleInt(4));
    insertRuleInfos(ctrl_txtRules, 1, 3, ruleQText(5), ruleQText(6), ruleQText(7));
    insertRuleInfos(ctrl_txtRules, 2, ruleInt(8), ruleQText(9), ruleQText(10), ruleQText(11));
    if (ruleInt(12) > 1) {
        const int model = ruleInt(13);
        insertRule(ctrl_txtRules, 3, QStringLiteral("总页数"), QString::number(ruleInt(12)));
        insertRule(ctrl_txtRules, 3, QStringLiteral("方式"),
                   model >= 0 && model < static_cast<int>(STRS_COMBOBOX_PAGES_MODEL.size())
                       ? q(std::string(STRS_COMBOBOX_PAGES_MODEL[static_cast<std::size_t>(model)]))
                       : QString::number(model));
        insertRule(ctrl_txtRules, 3, QStringLiteral("插入格式"), ruleQText(14));
    } else {
        insertRule(ctrl_txtRules, 3, QString(), QStringLiteral("不分页"), QString());
    }
}

void createTask::onResreshTask() {
    if (m_loading) {
        return;
    }
    m_loading = true;
    // The book name is read by the first load only; a refresh leaves the user's fields alone.
    const bool firstFill = !m_bookNameRead;
    m_bookNameRead = true;
    const int pageCount = ruleInt(23);
    std::unique_ptr<progressWindow> progress;
    if (pageCount != 1) {
        progress = std::make_unique<progressWindow>(m_ctx.prompter, QString(), 0, this);
    }
    showPagingNote(pageCount, QString(), true);
    const std::string bookTag = firstFill ? ruleText(m_rules[5]) : std::string();
    const std::string bookAttr = firstFill ? ruleText(m_rules[6]) : std::string();
    const std::string bookValue = firstFill ? ruleText(m_rules[7]) : std::string();
    DirectoryResult result = getPageChapterHyperlinks(
        m_url, ruleText(m_rules[21]), pageCount, ruleInt(24), ruleText(m_rules[25]), ruleInt(0),
        ruleText(m_rules[1]), ruleText(m_rules[2]), ruleText(m_rules[3]), ruleInt(4), progress.get(),
        m_ctx.settings.Timeout, m_ctx.settings.TryTime, bookTag, bookAttr, bookValue);
    progress.reset();
    m_loading = false;

    if (firstFill) {
        std::string name = trimName(result.bookName);
        if (name.empty()) {
            name = std::string(STR_UNNAMED_BOOK);
        }
        ctrl_entBookName->setText(q(name));
        const Settings settings = loadSettings(m_ctx.folder);
        ctrl_entSavePath->setText(q(defaultSaveFolder(m_ctx.folder, settings, name)));
    }
    if (result.pages.empty()) {
        setStatus(QStringLiteral("未能捕获到任何章节信息，请用 "), image(QStringLiteral("refresh.png")),
                  QStringLiteral(" @1刷新@1命令重新尝试！"));
        return;
    }
    LinkScope scope{result.pageUrls.empty() ? std::vector<std::string>{m_url} : result.pageUrls, ruleInt(0),
                    ruleText(m_rules[3])};
    const std::size_t unreachable = m_model->reorder([&](ChapterList& list) {
        list.load(result.pages);
        return markUnreachableLinks(list, scope);
    });
    isAllSelected = false;
    const std::size_t rows = m_model->list().size();
    if (pageCount != 1) {
        setStatus(QStringLiteral(
                      "已捕获到@1%1@1页目录中共@1%2@1个章节链接信息，请将多余、重复的章节删除后生成任务！")
                      .arg(count(result.pages.size()), count(rows)));
    } else {
        setStatus(QStringLiteral("已捕获到@1%1@1章节链接信息，请将多余、重复的章节删除后生成任务！")
                      .arg(count(rows)));
    }
    // The paging note said before the load would be lost under the count; it stays below it.
    showPagingNote(pageCount, QStringLiteral("\n"), false);
    if (unreachable > 0) {
        setStatus(QStringLiteral("\n其中有@1%1@1个无法访问的链接（红色显示），可用 ").arg(count(unreachable)),
                  image(QStringLiteral("clean.png")), QStringLiteral(" 一次删除！"), false);
    }
    if (!result.warning.empty()) {
        setStatus(QStringLiteral("\n@1%1@1").arg(q(result.warning)), QPixmap(), QString(), false);
    }
}

void createTask::showPagingNote(int pageCount, const QString& lead, bool cleare) {
    if (pageCount == 0) {
        setStatus(
            lead + QStringLiteral("当前目录分页为自动分析页数，但不少网站在超过总页数仍会有误判情况，"
                                  "如分析页数过多时请暂停捕获改@2手动设定@2@1总页数@1（在目录页面中查看）。"),
            QPixmap(), QString(), cleare);
    } else if (pageCount != 1) {
        setStatus(lead + QStringLiteral("分页目录可能存在@1重复章节@1，加载完后可用 "),
                  image(QStringLiteral("del_rep2.png")), QStringLiteral(" 或"), cleare);
        setStatus(QStringLiteral(" "), image(QStringLiteral("del_rep1.png")),
                  QStringLiteral(" 清除重复章节！"), false);
    }
}

// ---- book name and save folder ------------------------------------------------------------------------

void createTask::onModifyBookname(bool storing) {
    if (!storing && isChangePath) {
        return;
    }
    const Settings settings = loadSettings(m_ctx.folder);
    const fs::path fallback =
        settings.SavePath.empty() ? m_ctx.folder.downloadDir() : fs::path(settings.SavePath);
    ctrl_entSavePath->setText(q(applySaveFolderRule(ctrl_entSavePath->text().toStdString(),
                                                    ctrl_entBookName->text().toStdString(), fallback)));
}

void createTask::onBrowse() {
    fs::path folder = toPath(ctrl_entSavePath->text());
    while (!folder.empty() && folder.filename().empty() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    std::error_code ec;
    fs::path start = folder;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        const fs::path parent = folder.parent_path();
        if (!folder.empty() && fs::is_directory(parent, ec)) {
            const Answer answer = m_ctx.prompter->question(
                this, QStringLiteral("创建文件夹"),
                QStringLiteral("“%1”文件夹不存在，是否要创建？\n").arg(q(folder.filename().string())) +
                    QStringLiteral(
                        "捕获时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上"));
            if (answer == Answer::Yes && fs::create_directory(folder, ec)) {
                start = folder;
            } else {
                start = parent;
            }
        } else {
            start = m_ctx.folder.downloadDir();
        }
    }
    const QString chosen =
        m_ctx.prompter->existingDirectory(this, QStringLiteral("指定存放位置"), q(start.string()));
    if (chosen.trimmed().isEmpty()) {
        return;
    }
    ctrl_entSavePath->setText(chosen);
    isChangePath = true;
}

// ---- list editing -------------------------------------------------------------------------------------

// The serial column grows to the row image and the widest serial, so no number is elided.
void createTask::fitSerialColumn() {
    const QString widest(
        static_cast<int>(std::to_string(std::max<std::size_t>(m_model->list().size(), 1)).size()),
        QLatin1Char('0'));
    const int icon =
        ctrl_treeChapters->iconSize().isValid()
            ? ctrl_treeChapters->iconSize().width()
            : ctrl_treeChapters->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ctrl_treeChapters);
    const int needed = icon + QFontMetrics(ctrl_treeChapters->font()).horizontalAdvance(widest) + 18;
    if (ctrl_treeChapters->columnWidth(0) < needed) {
        ctrl_treeChapters->setColumnWidth(0, needed);
    }
}

void createTask::pushSelection() {
    QScrollBar* scroll = ctrl_treeChapters->verticalScrollBar();
    const int at = scroll->value();
    m_syncing = true;
    ctrl_treeChapters->selectionModel()->select(m_model->selection(), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scroll->setValue(at);
}

void createTask::onRename(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const auto row = static_cast<std::size_t>(index.row());
    const QString old = q(m_model->list()[row].name);
    const QString name =
        m_ctx.prompter->textInput(this, QStringLiteral("修改章节名称"), QStringLiteral("章节名称"), old);
    const RenameResult result =
        m_model->inPlace([&](ChapterList& list) { return list.rename(row, name.toStdString()); });
    if (result == RenameResult::Same) {
        setStatus(QStringLiteral("修改的章节名称与原一样！！！"));
    } else if (result == RenameResult::Renamed) {
        setStatus(QStringLiteral("已成功修改当前章节名称，原章节名称：@2%1@2").arg(old));
    }
}

void createTask::onMove(Move move) {
    struct Texts {
        const char* none;
        const char* done;
    };
    static const Texts texts[] = {
        {"请先选择要上移的章节！", "所选的章节@1上移@1成功！"},
        {"请先选择要下移的章节！", "所选的章节@1下移@1成功！"},
        {"请先选择要置顶的章节！", "所选的章节@1置顶@1成功！"},
        {"请先选择要置底的章节！", "所选的章节@1置底@1成功！"},
    };
    const Texts& text = texts[static_cast<int>(move)];
    if (m_model->list().selectedCount() == 0) {
        setStatus(QString::fromUtf8(text.none));
        return;
    }
    QScrollBar* scroll = ctrl_treeChapters->verticalScrollBar();
    const int at = scroll->value();
    m_model->reorder([move](ChapterList& list) {
        switch (move) {
            case Move::Up:
                return list.moveUp();
            case Move::Down:
                return list.moveDown();
            case Move::Top:
                return list.moveTop();
            case Move::Bottom:
                return list.moveBottom();
        }
        return std::size_t{0};
    });
    pushSelection();
    scroll->setValue(at);
    if (move == Move::Up || move == Move::Down) {
        // A row moved one place stays in sight; moves to the top or bottom do not scroll.
        const std::vector<std::size_t> rows = m_model->list().selectedRows();
        const std::size_t row = move == Move::Up ? rows.front() : rows.back();
        ctrl_treeChapters->scrollTo(m_model->index(static_cast<int>(row), 0),
                                    QAbstractItemView::EnsureVisible);
    }
    setStatus(QString::fromUtf8(text.done));
}

void createTask::onDeleteChapters() {
    const std::size_t selected = m_model->list().selectedCount();
    if (selected == 0) {
        setStatus(QStringLiteral("请先选择要删除的章节！"));
        return;
    }
    const Answer answer = m_ctx.prompter->question(
        this, QStringLiteral("删除所选章节"),
        QStringLiteral("是否确定要删除当前选中的章节？\n当前选中 %1 个章节。").arg(count(selected)), true);
    if (answer != Answer::Yes) {
        return;
    }
    const std::size_t deleted = m_model->reorder([](ChapterList& list) { return list.deleteSelected(); });
    pushSelection();
    setStatus(QStringLiteral("已删除@1 %1 @1个选中的章节，目录剩余章节@2 %2 @2个！")
                  .arg(count(deleted), count(m_model->list().size())));
}

void createTask::onSelectAll(bool select) {
    if (m_model->list().empty()) {
        return;
    }
    m_model->inPlace([select](ChapterList& list) {
        select ? list.selectAll() : list.selectNone();
        return 0;
    });
    isAllSelected = select;
    pushSelection();
}

void createTask::onToggleSelectAll() {
    onSelectAll(!isAllSelected);
}

void createTask::onInvertSelection() {
    if (m_model->list().empty()) {
        return;
    }
    m_model->inPlace([](ChapterList& list) {
        list.invertSelection();
        return 0;
    });
    pushSelection();
}

void createTask::onAddChapterIndex() {
    chapterIndexFormat dialog(
        m_ctx.prompter, [this] { return m_ctx.settings.TipTime; }, this);
    dialog.exec();
    if (!dialog.isOK()) {
        return;
    }
    const std::size_t rows = m_model->inPlace([&](ChapterList& list) {
        return list.addChapterNumbers(dialog.strText().toStdString(), dialog.clearOldNumber(),
                                      dialog.zeroFill());
    });
    setStatus(QStringLiteral("已成功添加@1%1@1个章节号！").arg(count(rows)));
}

void createTask::onFindNonChapterTitles() {
    const std::size_t found = m_model->inPlace([](ChapterList& list) { return list.findNonChapterTitles(); });
    if (found == 0) {
        setStatus(QStringLiteral("未发现存在非正文章节！"));
        return;
    }
    pushSelection();
    const auto first = m_model->list().selectedRows().front();
    ctrl_treeChapters->scrollTo(m_model->index(static_cast<int>(first), 0), QAbstractItemView::PositionAtTop);
    setStatus(
        QStringLiteral("已搜索到有@1%1@1个非正文章节，已设为选中状态并用红色字体显示！确定无误可@2删除@2，"
                       "若是章节号不规范的可双击@2手动修改@2。")
            .arg(count(found)));
}

void createTask::onConvertChapterIndex(int model) {
    const NumeralKind to = model == 0 ? NumeralKind::Arabic : NumeralKind::Chinese;
    const std::size_t converted =
        m_model->inPlace([to](ChapterList& list) { return list.convertChapterNumbers(to); });
    setStatus(QStringLiteral("已成功转换@1%1@1个章节号！").arg(count(converted)));
}

void createTask::onDeleteRepeat(KeepDuplicate keep) {
    if (m_model->list().duplicateCount() == 0) {
        setStatus(QStringLiteral("未发现重复章节！"));
        return;
    }
    const std::size_t deleted =
        m_model->reorder([keep](ChapterList& list) { return list.removeDuplicates(keep); });
    pushSelection();
    setStatus((keep == KeepDuplicate::First
                   ? QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留前面数据）！")
                   : QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留后面数据）！"))
                  .arg(count(deleted)));
}

void createTask::onDeleteUnreachable() {
    const std::size_t found = m_model->list().unreachableCount();
    if (found == 0) {
        setStatus(QStringLiteral("未发现无法访问的链接！"));
        return;
    }
    const Answer answer = m_ctx.prompter->question(
        this, QStringLiteral("删除无效链接"),
        QStringLiteral("是否删除列表中红色显示的 %1 个无法访问的链接？").arg(count(found)), true);
    if (answer != Answer::Yes) {
        return;
    }
    const std::size_t deleted = m_model->reorder([](ChapterList& list) { return list.deleteUnreachable(); });
    pushSelection();
    setStatus(QStringLiteral("已删除@1 %1 @1个无法访问的链接，目录剩余章节@2 %2 @2个！")
                  .arg(count(deleted), count(m_model->list().size())));
}

// ---- storing and exports ------------------------------------------------------------------------------

void createTask::OK(int start) {
    if (m_model->list().empty()) {
        setStatus(QStringLiteral("未发现有章节链接存在，无法创建任务！"));
        return;
    }
    const std::string name = ctrl_entBookName->text().toStdString();
    if (Status check = checkBookName(name); !check.ok()) {
        setStatus(q(check.error()));
        ctrl_entBookName->setFocus();
        return;
    }
    onModifyBookname(true);
    const Settings settings = loadSettings(m_ctx.folder);
    TaskDraft draft{name, m_url, ctrl_entSavePath->text().toStdString(), m_rules};
    auto id = storeEditedTask(m_ctx.folder, settings, draft, m_model->list());
    if (!id) {
        setStatus(QStringLiteral("@1任务保存失败@1：%1").arg(q(id.error())));
        return;
    }
    m_isOK = true;
    m_taskId = *id;
    accept();
    // Last: the opener may close the wizard (and with it this window) inside the call.
    if (m_link) {
        m_link->addTaskToMainWindow(*id, start);
    }
}

QString createTask::getExprotFilepath(const QString& extension) {
    const QString filter = extension == QLatin1String("txt")
                               ? QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)")
                               : QStringLiteral("Excel 文档 (*.xls?);;所有文件 (*.*)");
    const QString proposed = ctrl_entBookName->text() + QLatin1Char('.') + extension;
    std::error_code ec;
    const fs::path downloads = m_ctx.folder.downloadDir();
    const QString start =
        fs::is_directory(downloads, ec) ? q((downloads / proposed.toStdString()).string()) : proposed;
    const QString path =
        m_ctx.prompter->saveFileName(this, QStringLiteral("指定导出文件路径"), start, filter);
    return path.trimmed().isEmpty() ? QString() : path;
}

void createTask::reportExport(const QString& path, const QString& done, const std::string& error) {
    if (!error.empty()) {
        setStatus(QStringLiteral("@1导出失败@1：%1").arg(q(error)));
        return;
    }
    const StatusButton open{QStringLiteral("打开"), [path] { openPath(path); },
                            programFont(QStringLiteral("宋体"), 8), COLOR_EMPHA2};
    setStatusContent(ctrl_status, done.arg(path), QPixmap(), QString(), &open);
}

void createTask::onExportToText() {
    if (m_model->list().empty()) {
        return;
    }
    const QString path = getExprotFilepath(QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    const Settings settings = loadSettings(m_ctx.folder);
    Status written = exportToText(toPath(path), m_model->list(), m_rules, settings.Code);
    reportExport(path, QStringLiteral("已成功将列表内的章节信息导出到文本文件：@2%1@2"),
                 written.ok() ? "" : written.error());
}

void createTask::onExportToExcel() {
    if (m_model->list().empty()) {
        return;
    }
    const QString path = getExprotFilepath(QStringLiteral("xlsx"));
    if (path.isEmpty()) {
        return;
    }
    std::size_t cut = 0;
    Status written = exportToExcel(toPath(path), m_model->list(), m_rules, &cut);
    QString done = QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：@2%1@2");
    if (cut > 0) {
        done +=
            QStringLiteral("（@1") + QString::number(cut) + QStringLiteral("@1个单元格超过32767字，已截断）");
    }
    reportExport(path, done, written.ok() ? "" : written.error());
}

// ---- closing ------------------------------------------------------------------------------------------

void createTask::onGiveUp() {
    const Answer answer =
        m_ctx.prompter->question(this, QStringLiteral("放弃任务创建"),
                                 QStringLiteral("放弃后前面的设置将丢失，是否仍要放弃任务？"), true);
    if (answer != Answer::Yes) {
        return;
    }
    // Only when the editor really closed does the wizard follow; No or Cancel keeps both open.
    if (close() && m_link) {
        m_link->closeOnGiveUp();
    }
}

void createTask::closeEvent(QCloseEvent* event) {
    if (m_loading) {
        // The walk still runs on this window; its progress window offers the way out.
        event->ignore();
        return;
    }
    if (!m_isOK) {
        const Answer answer = m_ctx.prompter->question(
            this, QStringLiteral("放弃改动"), QStringLiteral("是否确定放弃本次改动关闭窗口？"), true);
        if (answer != Answer::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Ends exec() as Cancel does; the base closeEvent would call reject() and so this rule again.
    QDialog::reject();
}

void createTask::reject() {
    close();
}

bool createTask::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_entBookName && event->type() == QEvent::FocusOut) {
        onModifyBookname(false);
    }
    if (watched != ctrl_treeChapters || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
        case Qt::Key_Delete:
            onDeleteChapters();
            return true;
        case Qt::Key_Home:
            ctrl_treeChapters->scrollToTop();
            return true;
        case Qt::Key_End:
            ctrl_treeChapters->scrollToBottom();
            return true;
        case Qt::Key_Escape:
            onSelectAll(false);
            return true;
        case Qt::Key_F5:
            onResreshTask();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl) {
                onMove(key->key() == Qt::Key_Up ? Move::Top : Move::Bottom);
                return true;
            }
            break;
        case Qt::Key_A:
            if (ctrl) {
                onSelectAll(true);
                return true;
            }
            break;
        case Qt::Key_I:
            if (ctrl) {
                onInvertSelection();
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void createTask::setStatus(const QString& text) {
    setStatusContent(ctrl_status, text);
}

void createTask::setStatus(const QString& text, const QPixmap& image, const QString& text2, bool cleare) {
    setStatusContent(ctrl_status, text, image, text2, nullptr, cleare);
}

}  // namespace tomewick
