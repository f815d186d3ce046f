#include "wizard/window/capture_task.h"

#include "dialogs/progress_window.h"
#include "dialogs/request_dialog.h"
#include "engine/fetch.h"
#include "engine/page_renderer.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/images.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/request_store.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_address_page.h"
#include "wizard/window/wizard_chapter_rule_page.h"
#include "wizard/window/wizard_chapter_test_page.h"
#include "wizard/window/wizard_save_page.h"
#include "wizard/window/wizard_toc_rule_page.h"
#include "wizard/window/wizard_toc_test_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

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
    initPages();
    layout->addWidget(ctrl_notebook, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& member, const QString& name, const QString& text) {
        member = new QPushButton(text, this);
        member->setObjectName(name);
        member->setAutoDefault(false);
        member->setFixedWidth(charsWidth(member, 8));
        buttons->addWidget(member);
    };
    button(ctrl_btnRequest, QStringLiteral("ctrl_btnRequest"), QString::fromUtf8(STR_REQUEST_SETTINGS));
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

    tip(*this, ctrl_btnPrevious, STR_TIP_PREVIOUS);
    m_tipNext = createToolTip(ctrl_btnNext, STR_TIP_NEXT, [this] { return m_ctx.settings.TipTime; });
    m_tipSaveRule =
        createToolTip(ctrl_btnSaveRule, STR_TIP_SAVE_RULE, [this] { return m_ctx.settings.TipTime; });

    connect(ctrl_btnRequest, &QPushButton::clicked, this, &captureTask::onRequestSettings);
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
}

void captureTask::initPages() {
    const auto images = m_ctx.folder.imagesDir();
    m_address = new WizardAddressPage(*this);
    m_tocRule = new WizardTocRulePage(*this);
    m_tocTest = new WizardTocTestPage(*this);
    m_chapterRule = new WizardChapterRulePage(*this);
    m_chapterTest = new WizardChapterTestPage(*this);
    m_save = new WizardSavePage(*this);
    ctrl_notebook->addTab(m_address, loadIcon(images, "step01.png"), QStringLiteral(" 目录链接"));
    ctrl_notebook->addTab(m_tocRule, loadIcon(images, "step02.png"), QStringLiteral(" 目录规则"));
    ctrl_notebook->addTab(m_tocTest, loadIcon(images, "step03.png"), QStringLiteral(" 目录页测试"));
    ctrl_notebook->addTab(m_chapterRule, loadIcon(images, "step04.png"), QStringLiteral(" 章节规则"));
    ctrl_notebook->addTab(m_chapterTest, loadIcon(images, "step03.png"), QStringLiteral(" 章节页测试"));
    ctrl_notebook->addTab(m_save, loadIcon(images, "save.png"), QStringLiteral(" 保存预设网站"));

    connect(m_address, &WizardAddressPage::queryRequested, this, &captureTask::onQueryWebsite);
    connect(m_address, &WizardAddressPage::addressEntered, this, [this] {
        if (m_intTaskTabIndex == 0) {
            onNext();
        }
    });
    // On its own page a rule's 测试 is 下一步: the test, then on to the result.
    connect(m_tocRule, &WizardTocRulePage::testRequested, this, [this] {
        if (m_intTaskTabIndex == 1) {
            onNext();
        } else {
            onDirTest();
        }
    });
    connect(m_chapterRule, &WizardChapterRulePage::testRequested, this, [this] {
        if (m_intTaskTabIndex == 3) {
            onNext();
        } else {
            onTextTest();
        }
    });
    connect(m_chapterTest, &WizardChapterTestPage::refreshRequested, this, [this] { onTextTest(); });
    connect(m_tocRule, &WizardTocRulePage::suggestRequested, this, &captureTask::onSuggestDirRules);
    connect(m_chapterRule, &WizardChapterRulePage::suggestRequested, this, &captureTask::onSuggestTextRules);
    connect(m_tocRule, &WizardTocRulePage::sourceRequested, this, [this] { onSeeSourceCode(0); });
    connect(m_chapterRule, &WizardChapterRulePage::sourceRequested, this, [this] { onSeeSourceCode(1); });
    connect(m_tocTest, &WizardTocTestPage::sourceRequested, this,
            [this](const QString& link) { onSeeSourceCode(1, link); });
    connect(m_tocRule, &WizardTocRulePage::chapterRuleChosen, m_chapterRule,
            &WizardChapterRulePage::useContentDiv);
    // An open source viewer marks what the rule of its page selects as the rule is edited.
    connect(m_tocRule, &WizardTocRulePage::ruleEdited, this, &captureTask::updateViewerRule);
    connect(m_chapterRule, &WizardChapterRulePage::ruleEdited, this, &captureTask::updateViewerRule);
}

void captureTask::init_datas() {
    createWebSiteTables(m_ctx.folder);
    createLogTable(m_ctx.folder);
    m_tocTest->setupColumns();
    m_address->loadPresets();
}

void captureTask::setupNewTaskMode() {
    setWindowTitle(QStringLiteral("新建任务导航窗口"));
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), "new.ico"));
    for (int i = 1; i < 6; ++i) {
        ctrl_notebook->setTabEnabled(i, false);
    }
    ctrl_btnSaveRule->setEnabled(false);
    m_tocRule->onSetDirPage();
    m_chapterRule->onSetTextPage();
    setNavigationButtonState();
    setStatus(
        QStringLiteral("从浏览器中把@1目录页@1@2链接@2复制到【@1入口网址设备@1】栏，再按其右侧的【@2查询@"
                       "2】，若未能匹配到预设网站则需要@2手动设定规则@2，难度不大，按导航页提示操作即可。"));
}

void captureTask::setupPresetEditMode() {
    setWindowTitle(QStringLiteral("编辑预设网站"));
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), "edit_web.ico"));
    loadPreset(m_intTaskId);
    m_address->lockAddress();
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
    return ss(m_address->address());
}

std::shared_ptr<const FetchContext> captureTask::fetchContext() const {
    // The settings' proxy when the site's settings name none, as the task will ask.
    const RequestProfile profile = withSettingsProxy(m_ctx.folder, m_request);
    return std::make_shared<const FetchContext>(FetchContext{
        profile, toc(), cookieJarFor(m_ctx.folder, toc(), 0, m_intTaskId), rendererFor(profile, 1)});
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
    // Every fetch of the job asks as the site's settings say; the job owns its copy of them.
    auto context = fetchContext();
    const JobEnd end = runBackgroundJob(
        view.get(),
        [context, work](ProgressReporter& reporter) {
            FetchContextScope scope(context.get());
            work(reporter);
        },
        [this] { return m_closeRequested || m_cancelRequested; });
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
    QList<QWidget*> starters{ctrl_btnPrevious, ctrl_btnNext, ctrl_btnSaveRule, ctrl_notebook->tabBar()};
    starters << m_address->fetchStarters() << m_tocRule->fetchStarters() << m_tocTest->fetchStarters()
             << m_chapterRule->fetchStarters() << m_chapterTest->fetchStarters();
    for (QWidget* w : starters) {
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
            if (m_address->address().size() < 5) {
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
    if (m_closing || m_address->address().size() <= 3 || m_isOK) {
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
