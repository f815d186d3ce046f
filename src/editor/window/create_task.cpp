#include "editor/window/create_task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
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
#include "editor/contents_request.h"
#include "editor/link_check.h"
#include "editor/list_export.h"
#include "editor/task_draft.h"
#include "editor/window/chapter_index_format.h"
#include "editor/window/chapter_list_model.h"
#include "engine/book_images.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/page_renderer.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/whole_lines_view.h"
#include "gui/window_placement.h"
#include "storage/cookie_store.h"
#include "storage/request_store.h"
#include "storage/rule_description.h"
#include "storage/settings.h"

namespace tomewick {
namespace fs = std::filesystem;
namespace {

QString count(std::size_t n) {
    return QString::number(static_cast<qulonglong>(n));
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

void createTask::receiveRequest(const RequestProfile& request) {
    m_request = request;
}

void createTask::receiveRules(const RuleList& rules) {
    m_rules = rules;
    m_ruleSet = ruleSetFromList(rules);
}

const ChapterList& createTask::chapterList() const {
    return m_model->list();
}

QPixmap createTask::image(const QString& name) const {
    return loadImage(m_ctx.folder.imagesDir(), name);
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
    // The output form goes with the task; the task window writes it once every chapter is in.
    ctrl_cbbSaveModel = new QComboBox(left);
    ctrl_cbbSaveModel->setObjectName(QStringLiteral("ctrl_cbbSaveModel"));
    for (auto text : STRS_SAVE_MODEL) {
        ctrl_cbbSaveModel->addItem(q(std::string(text)));
    }
    fields->addWidget(new QLabel(QStringLiteral("输出方式"), left), 2, 0);
    fields->addWidget(ctrl_cbbSaveModel, 2, 1, 1, 2);
    infoLayout->addWidget(left);
    // Whole lines only: a long rule that wraps past the fourth line scrolls rather than showing half a line.
    ctrl_txtRules = new WholeLinesView(info);
    ctrl_txtRules->setObjectName(QStringLiteral("ctrl_txtRules"));
    ctrl_txtRules->setFont(programFont(QStringLiteral("宋体"), 9));
    // A long rule wraps instead of scrolling sideways: a horizontal bar would cover the fourth line.
    ctrl_txtRules->setLineWrapMode(QTextEdit::WidgetWidth);
    ctrl_txtRules->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette rulePalette = ctrl_txtRules->palette();
    rulePalette.setColor(QPalette::Base, rulePalette.color(QPalette::Button));
    ctrl_txtRules->setPalette(rulePalette);
    // Four lines of the height the view gives every line (the CJK fallback font stands taller than the
    // metrics of the font asked for).
    ctrl_txtRules->setFixedHeight(ctrl_txtRules->heightForLines(4));
    m_tipRules = createToolTip(ctrl_txtRules, QString(), tip);
    infoLayout->addWidget(ctrl_txtRules, 1);
    layout->addWidget(info);
    layout->addWidget(initBookInfo(this));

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
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &createTask::onCancel);
    connect(ctrl_btnLeave, &QPushButton::clicked, this, &createTask::onGiveUp);
    connect(ctrl_btnBrowse, &QPushButton::clicked, this, &createTask::onBrowse);

    ctrl_status = makeStatusLine(this, 2, 9);
    ctrl_status->setObjectName(QStringLiteral("ctrl_status"));
    ctrl_status->setFrameShadow(QFrame::Sunken);
    layout->addWidget(ctrl_status);

    createToolTip(ctrl_entBookName,
                  QStringLiteral("@1下载任务名@1，可直接引用小说名称\n也可以手动加入作者名或其他信息"), tip);
    createToolTip(ctrl_cbbSaveModel,
                  QStringLiteral("任务的@1输出方式@1，默认为设置中的章节保存方式\n"
                                 "全部章节下载完成后按此方式生成@2文本@2、@2压缩包@2或@2epub@2电子书"),
                  tip);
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
        {"ctrl_btnReverse", "sort.png",
         QStringLiteral("将全部章节@1倒序@1排列\n适用于@2最新章节@2排在最前的目录页"),
         [this] { onReverse(); }},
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
        m_tools.push_back(button);
    }
    bar->addStretch();
    // No image of their own in the images folder: short texts instead.
    auto textTool = [&](QToolButton** member, const char* name, const QString& text, const QString& tooltip,
                        void (createTask::*action)()) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setEnabled(false);
        createToolTip(button, tooltip, tip);
        connect(button, &QToolButton::clicked, this, action);
        bar->addWidget(button);
        *member = button;
    };
    textTool(&ctrl_btnUndo, "ctrl_btnUndo", QStringLiteral("撤销"),
             QStringLiteral("@1撤销@1上一步列表修改（@2Ctrl+Z@2）\n删除、移动、改名、添加章节号、转换、"
                            "去重和倒序都可撤销"),
             &createTask::onUndo);
    textTool(&ctrl_btnRedo, "ctrl_btnRedo", QStringLiteral("重做"),
             QStringLiteral("@1重做@1刚撤销的列表修改（@2Ctrl+Y@2）"), &createTask::onRedo);
    ctrl_btnRefresh = findChild<QToolButton*>(QStringLiteral("ctrl_btnRefresh"));
    ctrl_btnReverse = findChild<QToolButton*>(QStringLiteral("ctrl_btnReverse"));
    auto shortcut = [this](const QKeySequence& keys, void (createTask::*action)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &createTask::onUndo);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), &createTask::onRedo);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &createTask::onRedo);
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
    const int saveModel = loadSettings(m_ctx.folder).SaveModel;
    ctrl_cbbSaveModel->setCurrentIndex(saveModel >= 0 && saveModel < ctrl_cbbSaveModel->count() ? saveModel
                                                                                                : 0);
    onResreshTask();
}

namespace {

// The rule pane's four lines with every value whole.
QString wholeRules(const RuleSet& r) {
    constexpr int kWhole = 1 << 20;
    auto text = [](const std::vector<RuleRun>& runs) {
        std::string out;
        for (const RuleRun& run : runs) {
            out += run.text;
        }
        return q(out);
    };
    QString paging;
    if (r.ContentPage > 1) {
        const int model = r.PageModel;
        const std::string way = model >= 0 && model < static_cast<int>(STRS_COMBOBOX_PAGES_MODEL.size())
                                    ? std::string(STRS_COMBOBOX_PAGES_MODEL[static_cast<std::size_t>(model)])
                                    : std::to_string(model);
        paging = text(insertRuleRuns("总页数", std::to_string(r.ContentPage), "=", kWhole)) +
                 text(insertRuleRuns("方式", way, "=", kWhole)) +
                 text(insertRuleRuns("插入格式", r.PageUrl, "=", kWhole));
    } else {
        paging = text(insertRuleRuns("", "不分页", "", kWhole));
    }
    return QStringLiteral("目录页规则:") +
           text(insertRuleInfosRuns(r.DirModel, r.DirTagName, r.DirAttrName, r.DirAttrValue, r.DirRegular,
                                    kWhole)) +
           QStringLiteral("\n书籍名规则:") +
           text(insertRuleInfosRuns(3, r.BookNameTag, r.BookNameAttr, r.BookNameValue, 0, kWhole)) +
           QStringLiteral("\n章节页规则:") +
           text(insertRuleInfosRuns(r.ContentModel, r.ContentTagName, r.ContentAttrName, r.ContentAttrValue,
                                    0, kWhole)) +
           QStringLiteral("\n  章节分页:") + paging;
}

}  // namespace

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
    const RuleSet& r = m_ruleSet;
    insertRuleInfos(ctrl_txtRules, 0, r.DirModel, q(r.DirTagName), q(r.DirAttrName), q(r.DirAttrValue),
                    r.DirRegular);
    insertRuleInfos(ctrl_txtRules, 1, 3, q(r.BookNameTag), q(r.BookNameAttr), q(r.BookNameValue));
    insertRuleInfos(ctrl_txtRules, 2, r.ContentModel, q(r.ContentTagName), q(r.ContentAttrName),
                    q(r.ContentAttrValue));
    if (r.ContentPage > 1) {
        const int model = r.PageModel;
        insertRule(ctrl_txtRules, 3, QStringLiteral("总页数"), QString::number(r.ContentPage));
        insertRule(ctrl_txtRules, 3, QStringLiteral("方式"),
                   model >= 0 && model < static_cast<int>(STRS_COMBOBOX_PAGES_MODEL.size())
                       ? q(std::string(STRS_COMBOBOX_PAGES_MODEL[static_cast<std::size_t>(model)]))
                       : QString::number(model));
        insertRule(ctrl_txtRules, 3, QStringLiteral("插入格式"), q(r.PageUrl));
    } else {
        insertRule(ctrl_txtRules, 3, QString(), QStringLiteral("不分页"), QString());
    }
    ctrl_txtRules->fitLines();
    // The pane is narrow and cuts long values: the tooltip shows every rule whole.
    m_tipRules->setText(wholeRules(r));
}

void createTask::onResreshTask() {
    if (m_loading || !askDiscardEdits()) {
        return;
    }
    // The book name is read by the first load only; a refresh leaves the user's fields alone.
    const bool firstFill = !m_bookNameRead;
    const int pageCount = m_ruleSet.DirPage;
    // A paged contents shows its pages in the progress window; one page shows the busy line only.
    std::unique_ptr<progressWindow> progress;
    if (pageCount != 1) {
        progress = std::make_unique<progressWindow>(m_ctx.prompter, QString(), 0, this);
        progress->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ContentsRequest request =
        makeContentsRequest(m_url, m_rules, firstFill, m_ctx.settings.Timeout, m_ctx.settings.TryTime);
    request.infoRules = m_infoRules;
    // The work owns what it touches: a stopped one-page fetch finishes on its own and is dropped.
    auto read = std::make_shared<DirectoryResult>();
    FetchContext context;
    context.profile = m_request ? withSettingsProxy(m_ctx.folder, *m_request)
                                : requestProfileForAddress(m_ctx.folder, m_url);
    context.contentsUrl = m_url;
    context.cookies = cookieJarFor(m_ctx.folder, m_url);
    // A contents page the settings have rendered is read in a browser here too, as the task will read it.
    context.renderer = rendererFor(context.profile, 1);
    auto cover = std::make_shared<std::pair<std::string, std::string>>();  // address, bytes
    setLoading(true);
    const JobEnd end = runBackgroundJob(
        progress.get(),
        [request, read, cover, context, paged = pageCount != 1](ProgressReporter& reporter) {
            FetchContextScope scope(&context);
            *read = readContents(request, paged ? &reporter : nullptr);
            // The cover comes with the contents page, once.
            if (!read->info.cover.empty() && !read->pages.empty()) {
                cover->first = read->info.cover;
                cover->second =
                    fetchImageBytes(read->info.cover, INT_MAX_COVER_BYTES, request.timeout, request.tries)
                        .valueOr(std::string());
            }
        },
        [this] { return m_stopLoading; });
    const bool abandoned = end == JobEnd::Cancelled && !progress;
    progress.reset();
    setLoading(false);
    if (abandoned) {
        setStatus(QStringLiteral("已停止获取目录，章节列表未改动。可用 "),
                  image(QStringLiteral("refresh.png")), QStringLiteral(" @1刷新@1命令重新获取。"));
        return;
    }
    const DirectoryResult& result = *read;
    m_bookNameRead = true;
    m_siteFinished = result.bookStatus == BookStatus::Finished;

    if (firstFill) {
        std::string name = trimName(result.bookName);
        if (name.empty()) {
            name = std::string(STR_UNNAMED_BOOK);
        }
        ctrl_entBookName->setText(q(name));
        const Settings settings = loadSettings(m_ctx.folder);
        ctrl_entSavePath->setText(q(defaultSaveFolder(m_ctx.folder, settings, name)));
        fillBookInfo(result.info);
        m_coverUrl = cover->first;
        m_coverBytes = std::move(cover->second);
    }
    if (result.pages.empty()) {
        setStatus(QStringLiteral("未能捕获到任何章节信息，请用 "), image(QStringLiteral("refresh.png")),
                  QStringLiteral(" @1刷新@1命令重新尝试！"));
        return;
    }
    LinkScope scope{result.pageUrls.empty() ? std::vector<std::string>{m_url} : result.pageUrls,
                    m_ruleSet.DirModel, m_ruleSet.DirAttrValue};
    const std::size_t unreachable = m_model->reorder([&](ChapterList& list) {
        list.load(result.pages);
        return markUnreachableLinks(list, scope);
    });
    // The steps refer to rows that are gone.
    m_history.clear();
    updateUndoButtons();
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

// While the contents load: the busy line counts the seconds, the busy cursor shows, and what would
// start another load or act on the list waits; 取消 and Esc stop the load.
void createTask::setLoading(bool loading) {
    m_loading = loading;
    m_stopLoading = false;
    for (QToolButton* tool : m_tools) {
        tool->setEnabled(!loading);
    }
    ctrl_treeChapters->setEnabled(!loading);
    ctrl_btnStart->setEnabled(!loading);
    ctrl_btnSave->setEnabled(!loading);
    ctrl_btnLeave->setEnabled(!loading);
    if (loading) {
        setCursor(Qt::BusyCursor);
        m_busySince.start();
        m_busyShown = -1;
        if (!m_busyTimer) {
            m_busyTimer = new QTimer(this);
            // Often enough that the count turns at each whole second; the text changes only then.
            m_busyTimer->setInterval(200);
            connect(m_busyTimer, &QTimer::timeout, this, &createTask::showLoading);
        }
        m_busyTimer->start();
        showLoading();
    } else {
        if (m_busyTimer) {
            m_busyTimer->stop();
        }
        unsetCursor();
        updateUndoButtons();
        ctrl_treeChapters->setFocus();
    }
}

void createTask::showLoading() {
    const qint64 seconds = m_busySince.isValid() ? m_busySince.elapsed() / 1000 : 0;
    if (seconds == m_busyShown) {
        return;
    }
    m_busyShown = seconds;
    setStatus(QStringLiteral("正在获取目录…（%1秒）  按【@2取  消@2】或 @2Esc@2 停止").arg(seconds));
    showPagingNote(m_ruleSet.DirPage, QStringLiteral("\n"), false);
}

void createTask::onCancel() {
    if (m_loading) {
        m_stopLoading = true;
        return;
    }
    close();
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
        // The contents are still read; 取消 or Esc (or the progress window) stops that first.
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
    onCancel();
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
        // The window's shortcuts do the same; these serve the list when the window is not the active one.
        case Qt::Key_Z:
            if (ctrl) {
                (key->modifiers() & Qt::ShiftModifier) ? onRedo() : onUndo();
                return true;
            }
            break;
        case Qt::Key_Y:
            if (ctrl) {
                onRedo();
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
