#include "wizard/window/capture_task.h"

#include "dialogs/progress_window.h"
#include "engine/rule_proposal.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "wizard/rule_proposal_fill.h"
#include "wizard/search_engines.h"
#include "wizard/viewer_placement.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tomewick {

using namespace wizard_texts;

captureTask::captureTask(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    initUI();
    init_datas();
    setupNewTaskMode();
}

captureTask::captureTask(AppContext& ctx, std::int64_t site_id, SiteManagerLink* manager, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_manager(manager), m_intTaskId(site_id) {
    initUI();
    init_datas();
    setupPresetEditMode();
}

captureTask::~captureTask() = default;

void captureTask::tip(QWidget* widget, const QString& text) {
    createToolTip(widget, text, [this] { return m_ctx.settings.TipTime; });
}

void captureTask::tipTagFields(QWidget* model, QWidget* tag, QWidget* attr, QWidget* value) {
    if (model) {
        tip(model, STR_TIP_MODEL);
    }
    tip(tag, STR_TIP_TAG_NAME);
    tip(attr, STR_TIP_ATTR_NAME);
    tip(value, STR_TIP_VALUE);
}

void captureTask::applyProposal(const RuleProposal& proposal) {
    const Result<RuleSet> rules = withProposal(currentRules(), proposal);
    if (!rules) {
        setStatus(q(rules.error()));
        return;
    }
    setWidgetValue(rules->toMap());
    // A long proposed value shows from its start.
    ctrl_entryDirValue->setCursorPosition(0);
    ctrl_entryTextValue->setCursorPosition(0);
    onSetDirPage();
    onSetTextPage();
    onSelectedDirModel();
    onSelectedTextModel();
    setStatus(q(proposal.reason));
}

QTextEdit* captureTask::makeNote(QWidget* parent, const QString& name, const QString& text, int pointSize) {
    auto* note = new QTextEdit(parent);
    note->setObjectName(name);
    note->setReadOnly(true);
    note->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    note->setFont(programFont(QStringLiteral("宋体"), pointSize));
    setStatusContent(note, text);
    return note;
}

void captureTask::initUI() {
    setModal(true);
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOverParent(this, size(), QPoint(350, 100));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    ctrl_notebook = new QTabWidget(this);
    ctrl_notebook->setObjectName(QStringLiteral("ctrl_notebook"));
    // Six tabs with images fit the fixed width only with narrow padding.
    ctrl_notebook->setIconSize(QSize(14, 14));
    ctrl_notebook->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 2px; }"));
    const auto images = m_ctx.folder.imagesDir();
    ctrl_notebook->addTab(initPageUrl(), loadIcon(images, "step01.png"), QStringLiteral(" 目录链接"));
    ctrl_notebook->addTab(initPageDirRule(), loadIcon(images, "step02.png"), QStringLiteral(" 目录规则"));
    ctrl_notebook->addTab(initPageDirTest(), loadIcon(images, "step03.png"), QStringLiteral(" 目录页测试"));
    ctrl_notebook->addTab(initPageTextRule(), loadIcon(images, "step04.png"), QStringLiteral(" 章节规则"));
    ctrl_notebook->addTab(initPageTextTest(), loadIcon(images, "step03.png"), QStringLiteral(" 章节页测试"));
    ctrl_notebook->addTab(initPageSave(), loadIcon(images, "save.png"), QStringLiteral(" 保存预设网站"));
    layout->addWidget(ctrl_notebook, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& member, const QString& name, const QString& text) {
        member = new QPushButton(text, this);
        member->setObjectName(name);
        member->setAutoDefault(false);
        member->setFixedWidth(charsWidth(member, 8));
        buttons->addWidget(member);
    };
    buttons->addStretch(1);
    button(ctrl_btnPrevious, QStringLiteral("ctrl_btnPrevious"), QStringLiteral("上一步"));
    button(ctrl_btnNext, QStringLiteral("ctrl_btnNext"), STR_NEXT);
    button(ctrl_btnSaveRule, QStringLiteral("ctrl_btnSaveRule"), STR_SAVE_RULE);
    button(ctrl_btnCancel, QStringLiteral("ctrl_btnCancel"), QStringLiteral("取消"));
    buttons->addStretch(1);
    ctrl_btnSaveRule->setStyleSheet(QStringLiteral("QPushButton:enabled { color: blue; }"));
    layout->addLayout(buttons);

    ctrl_status = makeStatusLine(this, 2, 9);
    ctrl_status->setObjectName(QStringLiteral("ctrl_status"));
    ctrl_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(ctrl_status);

    tip(ctrl_btnPrevious, STR_TIP_PREVIOUS);
    m_tipNext = createToolTip(ctrl_btnNext, STR_TIP_NEXT, [this] { return m_ctx.settings.TipTime; });
    m_tipSaveRule =
        createToolTip(ctrl_btnSaveRule, STR_TIP_SAVE_RULE, [this] { return m_ctx.settings.TipTime; });

    connect(ctrl_btnPrevious, &QPushButton::clicked, this, &captureTask::onPrevious);
    connect(ctrl_btnNext, &QPushButton::clicked, this, &captureTask::onNext);
    connect(ctrl_btnSaveRule, &QPushButton::clicked, this, [this] {
        if (m_isDirectCreateTask) {
            onCreateTask();
        } else {
            onSaveRule();
        }
    });
    // While a fetch runs 取消 stops it; otherwise it closes the wizard.
    connect(ctrl_btnCancel, &QPushButton::clicked, this, [this] {
        if (m_busy) {
            onCancelFetch();
        } else {
            close();
        }
    });
    m_busyTimer = new QTimer(this);
    m_busyTimer->setInterval(1000);
    connect(m_busyTimer, &QTimer::timeout, this, &captureTask::showBusyStatus);
    connect(ctrl_notebook, &QTabWidget::currentChanged, this, &captureTask::onTabChanged);
    // An open source viewer marks what the rule of its page selects as the rule is edited.
    for (QComboBox* box : {ctrl_cbbDirModel, ctrl_cbbDirTagName, ctrl_cbbDirAttrName, ctrl_cbbTextModel,
                           ctrl_cbbTextTagName, ctrl_cbbTextAttrName}) {
        connect(box, &QComboBox::currentTextChanged, this, &captureTask::updateViewerRule);
    }
    for (QLineEdit* field : {ctrl_entryDirValue, ctrl_entryTextValue}) {
        connect(field, &QLineEdit::textChanged, this, &captureTask::updateViewerRule);
    }
    connect(ctrl_chkDirRegular, &QCheckBox::toggled, this, &captureTask::updateViewerRule);
}

ViewerRule captureTask::viewerRule(int op) const {
    if (op == 0) {
        return {ctrl_cbbDirModel->currentIndex(), ss(ctrl_cbbDirTagName->currentText()),
                ss(ctrl_cbbDirAttrName->currentText()), ss(ctrl_entryDirValue->text()),
                ctrl_chkDirRegular->isChecked() ? 1 : 0};
    }
    return {ctrl_cbbTextModel->currentIndex(), ss(ctrl_cbbTextTagName->currentText()),
            ss(ctrl_cbbTextAttrName->currentText()), ss(ctrl_entryTextValue->text()), 0};
}

void captureTask::updateViewerRule() {
    if (m_sourceViewer) {
        m_sourceViewer->setCurrentRule(viewerRule(m_sourceViewer->kind()));
    }
}

QWidget* captureTask::initPageUrl() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* entry = makeGroup(page, QStringLiteral("入口网址设置（必填）"), QStringLiteral("red"));
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->addWidget(makeLabel(entry, QStringLiteral("目录页链接")));
    ctrl_entryUrl = new QLineEdit(entry);
    ctrl_entryUrl->setObjectName(QStringLiteral("ctrl_entryUrl"));
    entryRow->addWidget(ctrl_entryUrl, 1);
    ctrl_btnQuery =
        new QPushButton(loadIcon(m_ctx.folder.imagesDir(), "sreach.png"), QStringLiteral(" 查询"), entry);
    ctrl_btnQuery->setObjectName(QStringLiteral("ctrl_btnQuery"));
    ctrl_btnQuery->setStyleSheet(QStringLiteral("QPushButton:enabled { color: red; }"));
    ctrl_btnQuery->setAutoDefault(false);
    entryRow->addWidget(ctrl_btnQuery);
    layout->addWidget(entry);

    auto* search = makeGroup(page, QStringLiteral("小说搜索辅助工具（选用）"), QStringLiteral("green"));
    auto* searchRows = new QVBoxLayout(search);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(makeLabel(search, QStringLiteral("小说名/作者")));
    ctrl_entrySearch = new QLineEdit(search);
    ctrl_entrySearch->setObjectName(QStringLiteral("ctrl_entrySearch"));
    row1->addWidget(ctrl_entrySearch, 1);
    row1->addWidget(makeLabel(search, QStringLiteral("附加条件")));
    ctrl_cbbAddition =
        makeCombo(search, QStringLiteral("ctrl_cbbAddition"), toStringList(STRS_SEARCH_ADDITIONS), true, 8);
    ctrl_cbbAddition->setCurrentIndex(-1);
    row1->addWidget(ctrl_cbbAddition);
    row1->addWidget(makeLabel(search, QStringLiteral("搜索引擎")));
    QStringList engines;
    for (const SearchEngine& engine : STRS_SEARCH_ENGINES) {
        engines << QString::fromUtf8(engine.name.data(), static_cast<qsizetype>(engine.name.size()));
    }
    ctrl_cbbEngine = makeCombo(search, QStringLiteral("ctrl_cbbEngine"), engines, false, 8);
    row1->addWidget(ctrl_cbbEngine);
    searchRows->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(makeLabel(search, QStringLiteral("预设网站内搜索")));
    ctrl_cbbPresets = makeCombo(search, QStringLiteral("ctrl_cbbPresets"), {}, false);
    row2->addWidget(ctrl_cbbPresets, 1);
    ctrl_btnSearch = new QPushButton(loadIcon(m_ctx.folder.imagesDir(), "find.png"),
                                     QStringLiteral("浏览器中搜索"), search);
    ctrl_btnSearch->setObjectName(QStringLiteral("ctrl_btnSearch"));
    ctrl_btnSearch->setAutoDefault(false);
    row2->addWidget(ctrl_btnSearch);
    searchRows->addLayout(row2);
    layout->addWidget(search);
    layout->addWidget(makeNote(page, QStringLiteral("ctrl_textNote0"), STR_NOTE_URL, 11), 1);

    tip(ctrl_entryUrl, QStringLiteral("将要下载的小说@1目录页链接@1粘贴到此处\n是新建任务重要的第一步，@"
                                      "2目录页@2中会有@1所有章节@1的@2链接@2信息"));
    tip(ctrl_btnQuery,
        QStringLiteral(
            "分析链接中网站是否已已存在@1预设网站@1中，是则可直接@2套用@2现成规则，否则需要手动设定"));
    tip(ctrl_entrySearch, QStringLiteral("填写@2小说名@2或@2作者名@2，可快速调用搜索器在线搜索感兴趣的小说"));
    tip(ctrl_cbbAddition, QStringLiteral("快速加入常用的关键字进行更精准的筛选"));
    tip(ctrl_cbbEngine, QStringLiteral("选择自己常用的@1搜索引擎@1\n将用系统默认的浏览器打开"));
    tip(ctrl_cbbPresets, QStringLiteral("从@1预设网站@1中搜索小说\n优点是能@1直接套用@1现成的@2规则@2"));
    tip(ctrl_btnSearch, QStringLiteral("调用系统默认@2浏览器@2进行搜索"));

    connect(ctrl_btnQuery, &QPushButton::clicked, this, &captureTask::onQueryWebsite);
    connect(ctrl_entryUrl, &QLineEdit::returnPressed, this, [this] {
        if (m_intTaskTabIndex == 0) {
            onNext();
        }
    });
    connect(ctrl_btnSearch, &QPushButton::clicked, this, &captureTask::onSearchInBrowser);
    return page;
}

QWidget* captureTask::initPageDirTest() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* group = makeGroup(page, QStringLiteral("目录页规则测试结果"), QStringLiteral("green"));
    auto* inner = new QVBoxLayout(group);
    ctrl_treeChapters = new QTreeWidget(group);
    ctrl_treeChapters->setObjectName(QStringLiteral("ctrl_treeChapters"));
    ctrl_treeChapters->setSelectionMode(QAbstractItemView::SingleSelection);
    ctrl_treeChapters->setRootIsDecorated(false);
    ctrl_treeChapters->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeChapters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(ctrl_treeChapters);
    layout->addWidget(group, 3);
    layout->addWidget(makeNote(page, QStringLiteral("ctrl_textNote2"), STR_NOTE_DIR_TEST, 10), 2);
    connect(ctrl_treeChapters, &QTreeWidget::itemClicked, this, [this] { onChapterListClicked(); });
    ctrl_treeChapters->installEventFilter(this);
    connect(ctrl_treeChapters, &QTreeWidget::customContextMenuRequested, this, &captureTask::showChapterMenu);
    return page;
}

void captureTask::init_datas() {
    createWebSiteTables(m_ctx.folder);
    createLogTable(m_ctx.folder);
    setColumns(ctrl_treeChapters, {"书名/章节名", "序号", "链接", "页数"}, {160, 20, 280, 45}, 20);
    m_presetNames.clear();
    m_presetDomains.clear();
    if (auto sites = loadSites(m_ctx.folder)) {
        for (const SiteRow& site : *sites) {
            m_presetNames << q(site.name);
            m_presetDomains << q(site.domain);
        }
    }
    ctrl_cbbPresets->addItems(m_presetNames);
    ctrl_cbbPresets->setCurrentIndex(-1);
}

void captureTask::setupNewTaskMode() {
    setWindowTitle(QStringLiteral("新建任务导航窗口"));
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), "new.ico"));
    for (int i = 1; i < 6; ++i) {
        ctrl_notebook->setTabEnabled(i, false);
    }
    ctrl_btnSaveRule->setEnabled(false);
    onSetDirPage();
    onSetTextPage();
    setNavigationButtonState();
    setStatus(
        QStringLiteral("从浏览器中把@1目录页@1@2链接@2复制到【@1入口网址设备@1】栏，再按其右侧的【@2查询@"
                       "2】，若未能匹配到预设网站则需要@2手动设定规则@2，难度不大，按导航页提示操作即可。"));
}

void captureTask::setupPresetEditMode() {
    setWindowTitle(QStringLiteral("编辑预设网站"));
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), "edit_web.ico"));
    loadPreset(m_intTaskId);
    ctrl_entryUrl->setEnabled(false);
    ctrl_btnQuery->setEnabled(false);
    ctrl_btnSaveRule->setEnabled(true);
    ctrl_notebook->setCurrentIndex(1);
    setNavigationButtonState();
    setStatus(QStringLiteral(
        "若不修改规则，建议从标签页切换不同的导航页，使用导航按键可能导致规则检测而浪费时间。"));
}

void captureTask::setStatus(const QString& text, bool clear) {
    m_statusText = clear ? text : m_statusText + text;
    ctrl_status->clearButtons();
    setStatusContent(ctrl_status, text, QPixmap(), QString(), nullptr, clear);
}

void captureTask::openAddress(const QString& url) {
    if (m_openAddress) {
        m_openAddress(url);
    } else {
        tomewick::openAddress(url);
    }
}

std::string captureTask::toc() const {
    return ss(ctrl_entryUrl->text());
}

bool captureTask::runJob(const QString& what, bool progress,
                         const std::function<void(ProgressReporter&)>& work) {
    m_busy = true;
    m_cancelRequested = false;
    setBusy(what);
    std::unique_ptr<progressWindow> view;
    if (progress) {
        view =
            std::make_unique<progressWindow>(m_ctx.prompter, QStringLiteral("捕获分页目录章节信息"), 0, this);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    const JobEnd end =
        runBackgroundJob(view.get(), work, [this] { return m_closeRequested || m_cancelRequested; });
    view.reset();
    clearBusy();
    m_busy = false;
    // The line says again what it said before the fetch, until the caller reports the result.
    setStatusContent(ctrl_status, m_statusText);
    if (m_closeRequested) {
        // Closing was asked for while the work ran: the wizard goes now, without the result.
        m_closeRequested = false;
        m_closing = true;
        close();
        return false;
    }
    if (m_cancelRequested) {
        m_cancelRequested = false;
        setStatus(QStringLiteral("已停止获取@2%1@2，可修改规则后重试。").arg(what));
        return false;
    }
    return end == JobEnd::Finished || progress;
}

void captureTask::setBusy(const QString& what) {
    m_busyWhat = what;
    m_busyClock.start();
    m_disabledWhileBusy.clear();
    // Everything that would start another fetch or move the flow on waits; 取消 stays to stop this one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ctrl_btnPrevious, ctrl_btnNext, ctrl_btnSaveRule, ctrl_btnQuery, ctrl_btnDirTest,
             ctrl_btnTextTest, ctrl_btnDirSuggest, ctrl_btnTextSuggest, ctrl_btnDirSource, ctrl_btnTextSource,
             ctrl_btnRefresh, ctrl_notebook->tabBar(), ctrl_treeChapters}) {
        // The control's own setting: a control on a page not yet open reads as disabled through its page.
        m_disabledWhileBusy.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
        w->setEnabled(false);
    }
    setCursor(Qt::BusyCursor);
    m_busyTimer->start();
    showBusyStatus();
}

void captureTask::clearBusy() {
    m_busyTimer->stop();
    unsetCursor();
    for (const auto& [w, enabled] : m_disabledWhileBusy) {
        w->setEnabled(enabled);
    }
    m_disabledWhileBusy.clear();
}

void captureTask::showBusyStatus() {
    const qint64 seconds = m_busyClock.elapsed() / 1000;
    // Not kept as the line's text: the line returns to what it said once the fetch ends.
    setStatusContent(ctrl_status, QStringLiteral("正在获取@2%1@2…（%2秒），按【@1取消@1】或 Esc 可停止。")
                                      .arg(m_busyWhat)
                                      .arg(seconds));
}

void captureTask::onCancelFetch() {
    if (m_busy) {
        m_cancelRequested = true;
    }
}

bool captureTask::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_treeChapters && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                // After the list has moved its current row.
                QTimer::singleShot(0, this, [this] { onChapterListClicked(); });
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- navigation ---------------------------------------------------------------------------------

void captureTask::advance() {
    m_intTaskTabIndex += 1;
    ctrl_notebook->setTabEnabled(m_intTaskTabIndex, true);
    ctrl_notebook->setCurrentIndex(m_intTaskTabIndex);
    setNavigationButtonState();
}

void captureTask::onNext() {
    if (m_busy) {
        return;
    }
    switch (m_intTaskTabIndex) {
        case 0:
            if (ctrl_entryUrl->text().size() < 5) {
                m_ctx.prompter->error(this, QStringLiteral("目录页链接"),
                                      QStringLiteral("请粘贴正确的目录页链接！"));
                return;
            }
            setStatus(QStringLiteral(
                "新手请注意查看【@1规则设定@1】面板中小部件的提示，建议先试用【@2常用规则@"
                "2】前两项测试，不正确再用【@2源代码@2】按键分析（含很多帮助分析的小工具）。"));
            advance();
            return;
        case 1:
            if (onDirTest()) {
                advance();
            }
            return;
        case 2:
            if (getChapterInfo().isEmpty()) {
                setStatus(QStringLiteral("当前选中的章节无链接信息，或选择了书籍名行，请重新选择后再试。"));
                return;
            }
            setStatus(
                QStringLiteral("同@2目录页规则@2，建议先试用【@2常用规则@2】前两项测试，不正确再用【@2源代码@"
                               "2】按键分析。需要注意的是不少网站把章节进行了@1分页显示@1，一般@2启用分页@"
                               "2后调整@2分页总数@2即可。"));
            advance();
            return;
        case 3:
            if (onTextTest()) {
                ctrl_btnSaveRule->setEnabled(true);
                advance();
            }
            return;
        default:
            onCreateTask();
            return;
    }
}

void captureTask::onPrevious() {
    if (m_busy || m_intTaskTabIndex == 0) {
        return;
    }
    ctrl_notebook->setCurrentIndex(m_intTaskTabIndex - 1);
    setNavigationButtonState();
}

void captureTask::onTabChanged(int index) {
    m_intTaskTabIndex = index;
    setNavigationButtonState();
    // The last page's message would otherwise be read as if it were about this one.
    if (index == 5) {
        setStatus(savePageStatus());
    }
}

void captureTask::setNavigationButtonState() {
    const int page = m_intTaskTabIndex;
    ctrl_btnPrevious->setEnabled(page > 0);
    if (page < 4) {
        ctrl_btnNext->setText(STR_NEXT);
        ctrl_btnNext->setStyleSheet(QStringLiteral("QPushButton:enabled { color: black; }"));
        ctrl_btnNext->setEnabled(true);
        m_tipNext->setText(STR_TIP_NEXT);
    } else {
        ctrl_btnNext->setText(STR_CREATE_TASK);
        ctrl_btnNext->setStyleSheet(QStringLiteral("QPushButton:enabled { color: red; }"));
        ctrl_btnNext->setEnabled(m_intTaskId == 0);
        m_tipNext->setText(STR_TIP_CREATE_TASK);
    }
    if (page == 5) {
        writeAllRuleInfos();
    }
}

// ---- page 0: preset lookup and search -----------------------------------------------------------

void captureTask::onQueryWebsite() {
    if (m_busy) {
        return;
    }
    const QString url = ctrl_entryUrl->text();
    if (url.size() < 9) {
        setStatus(QStringLiteral("入口网址的链接“@1%1@1”不正确，请复制正确的链接后再试！").arg(url));
        return;
    }
    if (auto tasks = findTasksByUrl(m_ctx.folder, ss(url)); tasks && !tasks->empty()) {
        const Answer answer = m_ctx.prompter->question(
            this, QStringLiteral("任务已存在"),
            QStringLiteral("发现任务“%"
                           "1”已存在任务列表中，是否查看该任务？\n【是】放弃本次新建任务，打开匹配到的任务；"
                           "\n【否】继续新建任务；\n【取消】取消本次查询。")
                .arg(q(tasks->front().name)),
            true);
        if (answer == Answer::Cancel) {
            return;
        }
        if (answer == Answer::Yes) {
            const std::int64_t id = tasks->front().id;
            m_isOK = true;
            close();
            if (m_ctx.mainWindow) {
                m_ctx.mainWindow->openTaskWindow(id);
            }
            return;
        }
    }
    const std::string domain = getDomainFromeUrl(ss(url), 1);
    auto sites = findWebSitesByDomain(m_ctx.folder, domain);
    if (!sites || sites->empty()) {
        setStatus(QStringLiteral("设置的入口网址链接未能查询到存在的预设网站，请手动设定规则！"));
        return;
    }
    const SiteRow& site = sites->front();
    if (m_ctx.prompter->question(
            this, QStringLiteral("查询预设网站"),
            QStringLiteral("已到有匹配的预设网站，是否要引用其规则？\n引用规则后可直接生成任务。")) !=
        Answer::Yes) {
        setStatus(
            QStringLiteral("该链接为“@2%1@2”预设网站中页面，已放弃引用该网站的规则。").arg(q(site.name)));
        return;
    }
    loadPreset(site.id);
    ctrl_cbbSiteName->setEnabled(false);
    ctrl_textSiteNote->setReadOnly(true);
    ctrl_notebook->setTabIcon(5, loadIcon(m_ctx.folder.imagesDir(), "site.png"));
    ctrl_notebook->setTabText(5, QStringLiteral("预设网站信息"));
    for (int i = 1; i < 6; ++i) {
        ctrl_notebook->setTabEnabled(i, true);
    }
    ctrl_btnSaveRule->setEnabled(true);
    ctrl_btnSaveRule->setText(STR_CREATE_TASK);
    m_tipSaveRule->setText(STR_TIP_CREATE_TASK);
    m_isDirectCreateTask = true;
    setStatus(QStringLiteral("该链接为“@2%1@2”预设网站中页面，并已引用其规则。").arg(q(site.name)));
    if (ctrl_chkDirPage->isChecked()) {
        ctrl_spbDirPage->setValue(0);
        setStatus(QStringLiteral("网站存在目录分页情况，@1总页数@1为@20@2（自动），建议查看总页数后@"
                                 "1手动设定@1，自动分析出错率较高。"),
                  false);
        ctrl_notebook->setCurrentIndex(1);
    }
}

void captureTask::onSearchInBrowser() {
    const QString text = ctrl_entrySearch->text();
    if (text.isEmpty()) {
        setStatus(QStringLiteral(
            "请填写要搜索的@2小说名@2或@2作者名@2，可以同时填写小说名和作者，并用@2空格@2格开！"));
        return;
    }
    const int preset = ctrl_cbbPresets->currentIndex();
    const QString domain =
        preset >= 0 && preset < m_presetDomains.size() ? m_presetDomains[preset] : QString();
    const std::string query = buildSearchQuery(ss(text), ss(ctrl_cbbAddition->currentText()), ss(domain));
    openAddress(q(searchAddress(ctrl_cbbEngine->currentIndex(), query)));
    setStatus(QStringLiteral("已在浏览器中打开对 @2%1 @2 关键字的搜索。").arg(q(query)));
}

// ---- page 2: the chosen chapter -----------------------------------------------------------------

QString captureTask::getChapterInfo(int column) const {
    QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
    if (ctrl_treeChapters->topLevelItemCount() == 0 || !item) {
        return {};
    }
    const QString name = item->text(0).trimmed();
    const QString link = item->text(2);
    if (column == 0) {
        return link;
    }
    if (column == 1) {
        return name;
    }
    return name + QLatin1Char('\n') + link;
}

void captureTask::onChapterListClicked() {
    QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
    if (!item) {
        return;
    }
    if (ctrl_treeChapters->indexOfTopLevelItem(item) == 0) {
        if (ctrl_treeChapters->topLevelItemCount() > 1) {
            setStatus(QStringLiteral("书籍行不能设为章节测试页，已跳选到下一行！"));
            ctrl_treeChapters->setCurrentItem(ctrl_treeChapters->topLevelItem(1));
        } else {
            setStatus(QStringLiteral("未能捕获到章节链接，请回到上一页重设规则！"));
        }
    } else {
        setStatus(
            QStringLiteral("已选中@2%1@2章节作为章节测试页，可进入下一页设置章节页规则，链接为：@2%2@2。")
                .arg(getChapterInfo(1), getChapterInfo(0)));
    }
    m_lastSelected = ctrl_treeChapters->currentItem();
}

void captureTask::showChapterMenu(const QPoint& pos) {
    QTreeWidgetItem* item = ctrl_treeChapters->itemAt(pos);
    if (!item) {
        return;
    }
    if (ctrl_treeChapters->indexOfTopLevelItem(item) == 0) {
        // The book row: the press has already selected it; the previous choice comes back.
        if (m_lastSelected && ctrl_treeChapters->indexOfTopLevelItem(m_lastSelected) > 0) {
            ctrl_treeChapters->setCurrentItem(m_lastSelected);
        } else if (ctrl_treeChapters->topLevelItemCount() > 1) {
            ctrl_treeChapters->setCurrentItem(ctrl_treeChapters->topLevelItem(1));
        }
        return;
    }
    ctrl_treeChapters->setCurrentItem(item);
    m_lastSelected = item;
    QMenu menu(this);
    const auto images = m_ctx.folder.imagesDir();
    menu.addAction(loadIcon(images, "step01.png"), QStringLiteral("打开章节链接"), this,
                   [this] { onChapterMenuAction(1); });
    menu.addAction(loadIcon(images, "copy.png"), QStringLiteral("复制章节链接"), this,
                   [this] { onChapterMenuAction(2); });
    menu.addAction(loadIcon(images, "copy.png"), QStringLiteral("复制链接(源码)"), this,
                   [this] { onChapterMenuAction(3); });
    menu.addAction(loadIcon(images, "scode.ico"), QStringLiteral("查看网页源代码"), this,
                   [this] { onChapterMenuAction(4); });
    menu.exec(ctrl_treeChapters->viewport()->mapToGlobal(pos));
}

void captureTask::onChapterMenuAction(int entry) {
    const QString link = getChapterInfo(0);
    if (link.isEmpty()) {
        return;
    }
    switch (entry) {
        case 1:
            openAddress(link);
            setStatus(QStringLiteral("已在浏览器中打开链接：@2%1@2。").arg(link));
            break;
        case 2:
            copyToClipboard(link);
            setStatus(QStringLiteral("已将链接“@2%1@2”复制到剪切板中。").arg(link));
            break;
        case 3:
            copyToClipboard(QStringLiteral("view-source:") + link);
            setStatus(QStringLiteral(
                          "已将“@2view-source:%1@2”复制到剪切板中，在浏览器地址栏内粘贴可直接查看源代码。")
                          .arg(link));
            break;
        case 4:
            onSeeSourceCode(1, link);
            setStatus(QStringLiteral("已打开链接“@2%1@2”的源代码。").arg(link));
            break;
        default:
            break;
    }
}

void captureTask::onSeeSourceCode(int op, const QString& url) {
    QString address = url;
    if (address.isEmpty()) {
        address = op == 0 ? ctrl_entryUrl->text() : getChapterInfo(0);
    }
    QString encoding = op == 0 ? ctrl_cbbDirCode->currentText() : ctrl_cbbTextCode->currentText();
    if (op != 0 && ctrl_cbbTextCode->currentIndex() == 0 && encoding == QStringLiteral("同目录页")) {
        encoding = ctrl_cbbDirCode->currentText();
    }
    const ViewerRule rule = viewerRule(op);
    if (m_sourceViewer) {
        m_sourceViewer->reloadHtmlCode(address, op, encoding, rule);
        m_sourceViewer->raise();
        return;
    }
    m_sourceViewer = new showSourceCode(m_ctx, address, op, encoding, rule, this, this);
    placeSourceViewer();
    m_sourceViewer->show();
}

void captureTask::placeSourceViewer() {
    // Beside the wizard, so the rule the viewer hands over is seen arriving.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !m_sourceViewer) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const SideBySide place = placeBeside({frame.x(), frame.y(), frame.width(), frame.height()},
                                         {area.x(), area.y(), area.width(), area.height()},
                                         showSourceCode::INT_WINDOW_WIDTH, showSourceCode::INT_WINDOW_HEIGHT);
    if (place.wizard.x != frame.x() || place.wizard.y != frame.y()) {
        move(place.wizard.x, place.wizard.y);
    }
    m_sourceViewer->move(place.viewer.x, place.viewer.y);
    m_sourceViewer->resize(std::max(place.viewer.width, showSourceCode::INT_WINDOW_WIDTH),
                           std::max(place.viewer.height, showSourceCode::INT_WINDOW_HEIGHT));
}

void captureTask::sourceViewerNote(const QString& text) {
    setStatus(QStringLiteral("已从源代码窗口填入规则：") + text);
}

void captureTask::sourceViewerClosed() {
    m_sourceViewer = nullptr;
    sourceViewerBusy(false);
}

void captureTask::sourceViewerBusy(bool busy) {
    // The viewer loads one page at a time; the buttons that would ask it for another wait.
    for (QPushButton* button : {ctrl_btnDirSource, ctrl_btnTextSource}) {
        button->setEnabled(!busy);
    }
}

void captureTask::receiveTagInfo(int type, int model, const QString& name, const QString& attribute,
                                 const QString& value) {
    QComboBox* models = type == 0 ? ctrl_cbbDirModel : ctrl_cbbTextModel;
    QComboBox* tag = type == 0 ? ctrl_cbbDirTagName : ctrl_cbbTextTagName;
    QComboBox* attr = type == 0 ? ctrl_cbbDirAttrName : ctrl_cbbTextAttrName;
    QLineEdit* val = type == 0 ? ctrl_entryDirValue : ctrl_entryTextValue;
    if (model >= 0 && model < models->count()) {
        models->setCurrentIndex(model);
    }
    if (model == 0) {
        tag->setCurrentText(name);
    } else if (model == 1) {
        attr->setCurrentText(attribute);
    } else if (model == 2) {
        attr->setCurrentText(attribute);
        val->setText(value);
    } else {
        tag->setCurrentText(name);
        attr->setCurrentText(attribute);
        val->setText(value);
    }
    if (type == 0) {
        onSelectedDirModel();
    } else {
        onSelectedTextModel();
    }
}

// ---- closing ------------------------------------------------------------------------------------

void captureTask::addTaskToMainWindow(std::int64_t task_id, int start) {
    m_isOK = true;
    if (m_ctx.mainWindow) {
        m_ctx.mainWindow->addTaskToMainWindow(task_id, start);
    }
    close();
}

void captureTask::closeOnGiveUp() {
    m_isOK = true;
    close();
}

bool captureTask::askClose() {
    if (m_closing || ctrl_entryUrl->text().size() <= 3 || m_isOK) {
        return true;
    }
    const bool edit = m_intTaskId != 0;
    const Answer answer = m_ctx.prompter->question(
        this, edit ? QStringLiteral("放弃预设网站信息修改") : QStringLiteral("关闭任务管理器"),
        edit ? QStringLiteral("确定放弃预设网站信息的修改？\n关闭后当前修改将丢失！")
             : QStringLiteral("是否确定要关闭任务管理窗口？\n关闭后当前设置将丢失！"),
        true);
    return answer == Answer::Yes;
}

void captureTask::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // A test is running: ask it to stop; the wizard closes once its work has returned.
        if (askClose()) {
            m_closeRequested = true;
        }
        event->ignore();
        return;
    }
    if (!askClose()) {
        event->ignore();
        return;
    }
    if (m_sourceViewer) {
        m_sourceViewer->close();
    }
    QDialog::done(m_isOK ? QDialog::Accepted : QDialog::Rejected);
    event->accept();
}

void captureTask::reject() {
    // Esc while a fetch runs stops the fetch, not the wizard.
    if (m_busy) {
        onCancelFetch();
        return;
    }
    close();
}

}  // namespace tomewick
