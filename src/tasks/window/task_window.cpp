#include "tasks/window/task_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "engine/constants.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/epub_templates.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "gui/window_placement.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/capture_runner.h"
#include "tasks/final_output.h"
#include "tasks/integrity_text.h"
#include "tasks/task_lock.h"
#include "tasks/task_repair.h"
#include "tasks/window/integrity_panel.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

const QString kTipText = QStringLiteral(
    "@1双击@1@1列表栏@1动作：【@1章节名@1】@2复制链接@2；【@1链接@1】浏览器在@2打开链接@2；【@1文件名@1】@"
    "2打开@2已捕获文件");

}  // namespace

fs::path TaskStart::images() const {
    return m_ctx.folder.imagesDir();
}

void TaskStart::status(const QString& text) {
    setStatusContent(ctrl_textProgress, text);
}

QPushButton* TaskStart::makeButton(const QString& text, const QString& image) {
    auto* b = new QPushButton(loadIcon(images(), image), text);
    b->setFixedWidth(85);
    // No default button: Enter on the list or in the entry must not start, reset or close.
    b->setAutoDefault(false);
    return b;
}

void TaskStart::initUI() {
    setWindowIcon(loadIcon(images(), QStringLiteral("task.ico")));
    setFixedSize(800, kWindowHeight);
    centreOnScreen(this, QSize(800, kWindowHeight));
    auto* root = new QVBoxLayout(this);

    auto* output = new QGroupBox(QStringLiteral("输出设置"));
    auto* outRows = new QVBoxLayout(output);
    auto* outRow = new QHBoxLayout;
    outRows->addLayout(outRow);
    outRow->addWidget(new QLabel(QStringLiteral(" 保存位置")));
    ctrl_entrySavePath = new QLineEdit;
    // The fixed-width window must hold the longest output form whole; the path takes what is left.
    ctrl_entrySavePath->setMinimumWidth(12 * 7);
    outRow->addWidget(ctrl_entrySavePath, 1);
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"));
    ctrl_btnBrowse->setAutoDefault(false);
    QFont small = ctrl_btnBrowse->font();
    small.setPointSize(10);
    ctrl_btnBrowse->setFont(small);
    ctrl_btnBrowse->setFixedWidth(5 * 12);
    outRow->addWidget(ctrl_btnBrowse);
    outRow->addWidget(new QLabel(QStringLiteral(" 输出方式")));
    ctrl_cbbSaveModel = new QComboBox;
    for (auto text : STRS_SAVE_MODEL) {
        ctrl_cbbSaveModel->addItem(q(text));
    }
    ctrl_cbbSaveModel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The row must not squeeze it below its longest form.
    ctrl_cbbSaveModel->setMinimumWidth(std::max(30 * 7, ctrl_cbbSaveModel->sizeHint().width()));
    outRow->addWidget(ctrl_cbbSaveModel);
    outRow->addWidget(new QLabel(QStringLiteral(" 输出编码")));
    ctrl_cbbCode = new QComboBox;
    for (auto text : STRS_OUTPUT_CODE) {
        ctrl_cbbCode->addItem(q(text));
    }
    ctrl_cbbCode->setMinimumWidth(9 * 9);
    outRow->addWidget(ctrl_cbbCode);
    // Its own line: the first one holds the longest output form whole and has no room left.
    auto* ebookRow = new QHBoxLayout;
    ebookRow->addWidget(new QLabel(QStringLiteral(" 另存")));
    ebookRow->addWidget(makeEbookFormatBox());
    ebookRow->addWidget(new QLabel(QStringLiteral("（由 EPUB 经 Calibre 转换，随输出文件生成）")));
    ebookRow->addStretch(1);
    outRows->addLayout(ebookRow);
    root->addWidget(output);

    auto* listBox = new QGroupBox(QStringLiteral("章节捕获信息列表"));
    auto* listLayout = new QVBoxLayout(listBox);
    ctrl_treeChapters = new QTreeWidget;
    ctrl_treeChapters->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ctrl_treeChapters->setRootIsDecorated(false);
    ctrl_treeChapters->setUniformRowHeights(true);
    ctrl_treeChapters->setMinimumHeight(7 * 20);
    ctrl_treeChapters->setContextMenuPolicy(Qt::CustomContextMenu);
    setColumns(ctrl_treeChapters,
               {QStringLiteral("序号"), QStringLiteral("章节名"), QStringLiteral("链接"),
                QStringLiteral("文件名"), QStringLiteral("尺寸"), QStringLiteral("状态")},
               {33, 180, 250, 180, 40, 0}, 20, 1);
    listLayout->addWidget(ctrl_treeChapters);
    ctrl_grpReport = new IntegrityPanel;
    // The report takes room from the list only as far as the user drags it.
    ctrl_splitReport = new QSplitter(Qt::Vertical);
    ctrl_splitReport->setObjectName(QStringLiteral("ctrl_splitReport"));
    ctrl_splitReport->setChildrenCollapsible(false);
    ctrl_splitReport->addWidget(listBox);
    ctrl_splitReport->addWidget(ctrl_grpReport);
    ctrl_splitReport->setStretchFactor(0, 3);
    ctrl_splitReport->setStretchFactor(1, 1);
    root->addWidget(ctrl_splitReport, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 5, 0, 5);
    buttons->setSpacing(15);
    buttons->addStretch();
    ctrl_btnMulti = makeButton(QStringLiteral("多线程开始"), QStringLiteral("start2.png"));
    ctrl_btnSingle = makeButton(QStringLiteral("单线程开始"), QStringLiteral("start3.png"));
    ctrl_btnPause = makeButton(QStringLiteral(" 暂  停"), QStringLiteral("pause.png"));
    ctrl_btnClose = makeButton(QStringLiteral("放弃任务"), QStringLiteral("leave.png"));
    ctrl_btnRedown = makeButton(QStringLiteral("重新下载"), QStringLiteral("redown.png"));
    ctrl_btnWriteArrived = makeButton(QStringLiteral("生成已下载章节"), QStringLiteral("notepad.png"));
    ctrl_btnWriteArrived->setFixedWidth(
        std::max(120, ctrl_btnWriteArrived->sizeHint().width()));  // its text is longer than the others'
    for (auto* b : {ctrl_btnMulti, ctrl_btnSingle, ctrl_btnPause, ctrl_btnClose, ctrl_btnRedown,
                    ctrl_btnWriteArrived}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    root->addLayout(buttons);

    auto* bottom = new QFrame;
    bottom->setFrameShape(QFrame::StyledPanel);
    auto* bottomLayout = new QVBoxLayout(bottom);
    // Two lines: the progress with the list hint, or a refusal count with the pace's wait, fit whole.
    ctrl_textProgress = makeStatusLine(bottom, 2, 11);
    ctrl_textProgress->setFrameShadow(QFrame::Sunken);
    ctrl_textProgress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ctrl_textProgress->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bottomLayout->addWidget(ctrl_textProgress);
    ctrl_progress = new QProgressBar;
    ctrl_progress->setRange(0, 400);
    ctrl_progress->setTextVisible(false);
    bottomLayout->addWidget(ctrl_progress);
    bottomLayout->addLayout(makePaceRow());
    root->addWidget(bottom);

    // Tests and the accessibility tree find each control by its member name.
    ctrl_entrySavePath->setObjectName(QStringLiteral("ctrl_entrySavePath"));
    ctrl_btnBrowse->setObjectName(QStringLiteral("ctrl_btnBrowse"));
    ctrl_cbbSaveModel->setObjectName(QStringLiteral("ctrl_cbbSaveModel"));
    ctrl_cbbCode->setObjectName(QStringLiteral("ctrl_cbbCode"));
    ctrl_treeChapters->setObjectName(QStringLiteral("ctrl_treeChapters"));
    ctrl_btnMulti->setObjectName(QStringLiteral("ctrl_btnMulti"));
    ctrl_btnSingle->setObjectName(QStringLiteral("ctrl_btnSingle"));
    ctrl_btnPause->setObjectName(QStringLiteral("ctrl_btnPause"));
    ctrl_btnClose->setObjectName(QStringLiteral("ctrl_btnClose"));
    ctrl_btnRedown->setObjectName(QStringLiteral("ctrl_btnRedown"));
    ctrl_btnWriteArrived->setObjectName(QStringLiteral("ctrl_btnWriteArrived"));
    ctrl_textProgress->setObjectName(QStringLiteral("ctrl_textProgress"));
    ctrl_progress->setObjectName(QStringLiteral("ctrl_progress"));

    m_iconSuccess = loadIcon(images(), QStringLiteral("success.png"));
    m_iconEmpty = loadIcon(images(), QStringLiteral("empty.png"));

    connect(ctrl_btnMulti, &QPushButton::clicked, this, [this] { start(PassKind::Multi, 0); });
    connect(ctrl_btnSingle, &QPushButton::clicked, this, [this] { start(PassKind::Single, 0); });
    connect(ctrl_btnPause, &QPushButton::clicked, this, [this] {
        m_pausedByUser = true;
        m_runner->stop();
    });
    connect(ctrl_grpReport, &IntegrityPanel::recaptureRequested, this, [this] { onRecaptureReport(); });
    connect(ctrl_grpReport, &IntegrityPanel::keepRequested, this, [this] { onKeepListed(); });
    connect(ctrl_grpReport, &IntegrityPanel::chapterChosen, this, [this](int row) {
        if (QTreeWidgetItem* item = ctrl_treeChapters->topLevelItem(row)) {
            ctrl_treeChapters->setCurrentItem(item);
            ctrl_treeChapters->scrollToItem(item);
        }
    });
    connect(ctrl_btnClose, &QPushButton::clicked, this, [this] { onClose(); });
    connect(ctrl_btnRedown, &QPushButton::clicked, this, [this] { recaptureBook(); });
    connect(ctrl_btnWriteArrived, &QPushButton::clicked, this, [this] { onWriteArrived(); });
    connect(ctrl_btnBrowse, &QPushButton::clicked, this, [this] { onBrowse(); });
    connect(ctrl_cbbSaveModel, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { onSaveModel(i); });
    connect(ctrl_treeChapters, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) {
                if (item) {
                    rowAction(ctrl_treeChapters->indexOfTopLevelItem(item), column);
                }
            });
    connect(ctrl_treeChapters, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { onMenu(ctrl_treeChapters->viewport()->mapToGlobal(pos)); });
}

RunnerHooks TaskStart::hooks() {
    RunnerHooks h;
    h.progress = [this](double fraction, const std::string&) {
        ctrl_progress->setValue(static_cast<int>(fraction * 400));
    };
    h.status = [this](const std::string& text) {
        m_lastStatus = q(text);
        showRunnerLine();
    };
    // The site's countdown stands in the status line while it lasts, then the runner's line again.
    h.paused = [this](const PauseEvent& event) { showPause(event); };
    h.confirmOutput = [this](const IntegrityReport& report) { return confirmOutput(report); };
    h.rowChanged = [this](std::size_t row, bool scroll) { updateRow(row, scroll); };
    h.passKind = [this](PassKind kind) {
        if (kind != PassKind::None) {
            // Once a pass runs, closing abandons work: it always asks.
            m_quiet = false;
            announcePass(kind);
        } else {
            m_pauseText.clear();
            // A pass counts failed chapters as done; once it ends the bar shows what is really complete.
            showCompleteShare();
            if (!m_pausedByUser && !m_runner->closing()) {
                showReport(m_runner->integrityReport());
            }
        }
        setWindowTitle(kind == PassKind::Multi    ? m_baseTitle + QStringLiteral("【多线程下载中】")
                       : kind == PassKind::Single ? m_baseTitle + QStringLiteral("【单线程下载中】")
                                                  : m_baseTitle);
    };
    h.stateChanged = [this] { updateButtons(); };
    h.pump = [this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        refreshCounts();
        showPace();
    };
    h.askSwitchToSingle = [this] {
        return m_ctx.prompter &&
               m_ctx.prompter->question(
                   this, QStringLiteral("出错章节过多"),
                   QStringLiteral("当前网站可能不支持多线程下载，是否切换到单线程下载模式？")) == Answer::Yes;
    };
    h.failuresShown = [this](const std::vector<std::size_t>& rows) {
        QSet<QString> ids;
        for (auto row : rows) {
            if (row < m_runner->rows().size()) {
                ids.insert(QString::number(m_runner->rows()[row].id));
            }
        }
        showInterlacedStyle(ctrl_treeChapters, ids);
    };
    h.outputStarted = [this] { status(QStringLiteral("开始生成输出文件...")); };
    h.output = [this]() -> Result<OutputResult> {
        QString converted = convertEbook(false);
        auto out = outputTaskFile(m_ctx.folder, m_taskId);
        if (!out) {
            return out;
        }
        converted += convertEbook(true);
        showOutputDone(q(out->message) + converted);
        return out;
    };
    h.finish = [this] { requestFinish(); };
    return h;
}

void TaskStart::init_datas(const std::function<void(RunnerConfig&)>& adjust) {
    Settings settings = loadSettings(m_ctx.folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    RunnerConfig config;
    config.folder = m_ctx.folder;
    config.taskId = m_taskId;
    config.mode = m_mode;
    config.threads = settings.Thread;
    config.autoTry = settings.AutoTry;
    config.timeout = m_ctx.settings.Timeout;
    config.tries = m_ctx.settings.TryTime;
    config.choice = [this] {
        return OutputChoice{ctrl_entrySavePath->text().toStdString(), ctrl_cbbSaveModel->currentIndex(),
                            ctrl_cbbCode->currentText().toStdString()};
    };
    if (adjust) {
        adjust(config);
    }
    m_runner = std::make_unique<CaptureRunner>(config, hooks());
    if (auto lock = claimTask(m_ctx.folder, m_taskId); lock) {
        m_lock = std::make_unique<TaskLock>(std::move(*lock));
    } else {
        // Nothing is loaded, so no pass, menu entry or reset can reach the task's chapters.
        auto task = loadTask(m_ctx.folder, m_taskId);
        m_baseTitle = QStringLiteral("任务捕获窗口——《%1》").arg(task ? q(task->name) : QString());
        setWindowTitle(m_baseTitle);
        status(QStringLiteral("@1%1@1本窗口不会开始下载。").arg(q(lock.error())));
        for (auto* b : {ctrl_btnMulti, ctrl_btnSingle, ctrl_btnPause, ctrl_btnRedown}) {
            b->setEnabled(false);
        }
        disabledOutputWidget(true);
        m_loadFailed = true;
        m_busyElsewhere = true;
        return;
    }
    if (auto loaded = m_runner->load(); !loaded) {
        status(QStringLiteral("任务读取失败：@1%1@1").arg(q(loaded.error())));
        m_baseTitle = QStringLiteral("任务捕获窗口——《》");
        setWindowTitle(m_baseTitle);
        for (auto* b : {ctrl_btnMulti, ctrl_btnSingle, ctrl_btnPause, ctrl_btnRedown}) {
            b->setEnabled(false);
        }
        m_loadFailed = true;
        return;
    }
    const TaskRow& task = m_runner->task();
    m_baseTitle = QStringLiteral("任务捕获窗口——《%1》").arg(q(task.name));
    setWindowTitle(m_baseTitle);
    ctrl_entrySavePath->setText(q(task.save));
    ctrl_cbbSaveModel->setCurrentIndex(task.saveModel > 0 && task.saveModel < 8 ? task.saveModel
                                                                                : settings.SaveModel);
    const QString code = task.code.empty() ? q(settings.Code) : q(task.code);
    int codeIndex = 0;
    for (int i = 0; i < ctrl_cbbCode->count(); ++i) {
        if (ctrl_cbbCode->itemText(i).compare(code, Qt::CaseInsensitive) == 0) {
            codeIndex = i;
        }
    }
    ctrl_cbbCode->setCurrentIndex(codeIndex);

    fillChapterRows();

    const bool anyComplete = m_runner->completeCount() > 0;
    m_outputLockedAtOpen = anyComplete || m_view;
    disabledOutputWidget(m_outputLockedAtOpen);
    if (anyComplete) {
        ctrl_progress->setValue(static_cast<int>(m_runner->progressFraction() * 400));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", m_runner->progressFraction() * 100.0);
        status(QStringLiteral("@1%1%@1 ").arg(buf) + QStringLiteral("下载进度！") + kTipText);
        const auto pending = m_runner->pendingIds();
        if (!pending.empty()) {
            if (QTreeWidgetItem* item = findRow(ctrl_treeChapters, QString::number(pending.front()))) {
                ctrl_treeChapters->scrollToItem(item);
            }
        }
    } else {
        status(kTipText);
    }
    updateButtons();
}

void TaskStart::disabledOutputWidget(bool disabled) {
    ctrl_entrySavePath->setEnabled(!disabled);
    ctrl_btnBrowse->setEnabled(!disabled);
    ctrl_cbbSaveModel->setEnabled(!disabled);
    ctrl_cbbCode->setEnabled(!disabled);
    if (!disabled) {
        ctrl_btnMulti->setEnabled(true);
        ctrl_btnSingle->setEnabled(true);
        ctrl_btnPause->setEnabled(true);
        ctrl_btnClose->setText(QStringLiteral("放弃任务"));
    }
}

void TaskStart::updateButtons() {
    if (!m_runner || m_loadFailed) {
        return;
    }
    const bool locked = m_runner->outputLocked() || (m_outputLockedAtOpen && !m_runner->resetDone());
    ctrl_entrySavePath->setEnabled(!locked);
    ctrl_btnBrowse->setEnabled(!locked);
    ctrl_cbbSaveModel->setEnabled(!locked);
    ctrl_cbbCode->setEnabled(!locked);
    updateBookButtons();
    showPace();
    const bool retry = m_runner->retrying();
    ctrl_btnMulti->setText(retry ? QStringLiteral("多线程重试") : QStringLiteral("多线程开始"));
    ctrl_btnSingle->setText(retry ? QStringLiteral("单线程重试") : QStringLiteral("单线程开始"));
    if (m_view && !m_runner->resetDone()) {
        ctrl_btnMulti->setEnabled(false);
        ctrl_btnSingle->setEnabled(false);
        ctrl_btnPause->setEnabled(false);
        ctrl_btnClose->setText(QStringLiteral(" 关  闭"));
        return;
    }
    ctrl_btnClose->setText(QStringLiteral("放弃任务"));
    // running() is already set when the pass announces its start, before busy() is.
    const bool canStart =
        !m_runner->busy() && !m_runner->running() && !m_runner->finished() && !m_runner->closing();
    ctrl_btnMulti->setEnabled(canStart);
    ctrl_btnSingle->setEnabled(canStart);
    ctrl_btnPause->setEnabled(!m_runner->closing() && !m_runner->finished());
    ctrl_grpReport->setRecaptureEnabled(!m_runner->busy() && !m_runner->closing() && !m_finishing);
}

void TaskStart::showCompleteShare() {
    const auto& rows = m_runner->rows();
    if (rows.empty()) {
        return;
    }
    const auto complete =
        std::count_if(rows.begin(), rows.end(), [](const RunnerRow& r) { return r.complete; });
    ctrl_progress->setValue(static_cast<int>(400 * complete / static_cast<std::ptrdiff_t>(rows.size())));
}

void TaskStart::updateRow(std::size_t row, bool scroll) {
    QTreeWidgetItem* item = ctrl_treeChapters->topLevelItem(static_cast<int>(row));
    if (!item || row >= m_runner->rows().size()) {
        return;
    }
    const RunnerRow& r = m_runner->rows()[row];
    item->setText(COL_SIZE, q(r.size));
    item->setText(COL_STATE, r.complete ? QStringLiteral("1") : QStringLiteral("0"));
    item->setIcon(COL_INDEX, r.complete ? m_iconSuccess : m_iconEmpty);
    // A chapter shown red for a failed pass is red no longer once it is in.
    if (r.complete) {
        stripeRow(item, static_cast<int>(row), false, ctrl_treeChapters->columnCount());
    }
    if (scroll) {
        ctrl_treeChapters->scrollToItem(item);
    }
}

void TaskStart::runnerCall(const std::function<void()>& call) {
    if (m_runner->busy() || m_finishing) {
        return;
    }
    call();
    updateButtons();
    afterRunner();
}

void TaskStart::afterRunner() {
    if (m_runner->busy()) {
        return;
    }
    if (m_closeConfirmed) {
        const qint64 left = 500 - m_closeClock.elapsed();
        QTimer::singleShot(static_cast<int>(std::max<qint64>(0, left)), this, [this] { overTask(); });
    } else if (m_finishRequested) {
        QTimer::singleShot(0, this, [this] { overTask(); });
    }
}

void TaskStart::start(PassKind kind, int part) {
    m_pausedByUser = false;
    if (kind == PassKind::Multi) {
        runnerCall([&] { m_runner->multithreadingStart(part); });
    } else {
        runnerCall([&] { m_runner->generalCaptureStart(part); });
    }
}

void TaskStart::overTask() {
    if (m_finishing) {
        return;
    }
    m_finishing = true;
    m_runner->overTask(m_view && !m_runner->resetDone());
    done(m_runner->finished() ? QDialog::Accepted : QDialog::Rejected);
}

void TaskStart::onClose() {
    if (m_finishing || m_closeConfirmed) {
        return;
    }
    const bool ask =
        !m_runner->finished() && !(m_view && !m_runner->resetDone()) && !m_quiet && !m_loadFailed;
    if (ask) {
        if (!m_ctx.prompter ||
            m_ctx.prompter->question(this, QStringLiteral("放弃下载"),
                                     QStringLiteral("确定要放弃本次下载操作？\n任务已存在数据库，放弃后仍可"
                                                    "在主窗口中打开本窗口继续下载！"),
                                     true) != Answer::Yes) {
            return;
        }
        m_closeConfirmed = true;
        m_closeClock.start();
        m_runner->close();
        if (m_runner->resetDone() && m_ctx.mainWindow) {
            m_ctx.mainWindow->refreshTask(m_taskId);
        }
        afterRunner();
        return;
    }
    if (m_runner->busy()) {
        m_runner->close();
        m_closeConfirmed = true;
        m_closeClock.start();
        return;
    }
    overTask();
}

void TaskStart::recaptureBook() {
    if (!m_ctx.prompter) {
        return;
    }
    const Answer a = m_ctx.prompter->question(
        this, QStringLiteral("任务重新下载"),
        QStringLiteral("重新下载将覆盖原已下载的章节内容，是否重新下载？\n【是】先删除原已下载的章节文件"
                       "；\n【否】不删除章节文件，只进行覆盖；\n【取消】放弃本次操作。"),
        true);
    if (a != Answer::Yes && a != Answer::No) {
        return;
    }
    m_runner->recaptureBook(a == Answer::Yes);
    m_view = false;
    if (m_ctx.mainWindow) {
        m_ctx.mainWindow->setTaskInfo(m_taskId, 0);
    }
    m_outputLockedAtOpen = false;
    disabledOutputWidget(false);
    ctrl_progress->setValue(0);
    updateButtons();
}

void TaskStart::onBrowse() {
    if (!m_ctx.prompter) {
        return;
    }
    fs::path folder = ctrl_entrySavePath->text().toStdString();
    // "…/name/" names the folder "name", as a start does.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    std::error_code ec;
    QString startAt = q(folder.string());
    if (!fs::is_directory(folder, ec)) {
        if (fs::is_directory(folder.parent_path(), ec)) {
            const QString text =
                QStringLiteral("“%1”文件夹不存在，是否要创建？\n").arg(q(folder.filename().string())) +
                QStringLiteral(
                    "下载时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上");
            if (m_ctx.prompter->question(this, QStringLiteral("创建文件夹"), text) == Answer::Yes &&
                fs::create_directory(folder, ec)) {
                startAt = q(folder.string());
            } else {
                startAt = q(folder.parent_path().string());
            }
        } else {
            startAt = q(m_ctx.folder.downloadDir().string());
        }
    }
    const QString chosen = m_ctx.prompter->existingDirectory(this, QStringLiteral("指定存放位置"), startAt);
    if (!chosen.isEmpty()) {
        ctrl_entrySavePath->setText(chosen);
    }
}

void TaskStart::onSaveModel(int index) {
    if (bookWhole()) {
        onChangeFinishedOutput(index);
        return;
    }
    if (index != SAVE_EPUB_KEEP && index != SAVE_EPUB_DELETE) {
        return;
    }
    if (!epubTemplatesPresent(m_ctx.prompter, this, m_ctx.folder.resources)) {
        ctrl_cbbSaveModel->setCurrentIndex(0);
    }
}

void TaskStart::onRecaptureReport() {
    const std::vector<std::size_t> rows = ctrl_grpReport->recaptureRows();
    if (rows.empty()) {
        return;
    }
    m_pausedByUser = false;
    runnerCall([&] { m_runner->onCaptureSelectionChapters(rows, 0, true); });
    if (m_runner->busy() || m_runner->closing() || m_finishing || m_closeConfirmed) {
        return;
    }
    const auto& all = m_runner->rows();
    const bool whole = std::all_of(all.begin(), all.end(), [](const RunnerRow& r) { return r.complete; });
    // A pass over selected chapters makes no output: with the book whole a normal pass (nothing left
    // to capture) checks it again and writes it.
    if (whole) {
        start(PassKind::Multi, 0);
    } else {
        showReport(m_runner->integrityReport());
    }
}

void TaskStart::onMenu(const QPoint& global) {
    QMenu menu(this);
    auto add = [&](const QString& label, const QString& image, std::function<void()> action, bool enabled) {
        QAction* a = menu.addAction(loadIcon(images(), image), label);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, std::move(action));
    };
    auto focused = [this] {
        QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
        return item ? ctrl_treeChapters->indexOfTopLevelItem(item) : -1;
    };
    const bool idle = !m_runner->busy();
    add(
        QStringLiteral("打开章节链接"), QStringLiteral("step01.png"), [=, this] { rowAction(focused(), 2); },
        true);
    add(
        QStringLiteral("复制章节链接"), QStringLiteral("copy.png"), [=, this] { rowAction(focused(), 1); },
        true);
    add(
        QStringLiteral("打开下载章节"), QStringLiteral("notepad.png"), [=, this] { rowAction(focused(), 3); },
        true);
    menu.addSeparator();
    add(
        QStringLiteral("多线下载章节"), QStringLiteral("start2.png"),
        [this] { onCaptureSelectionChapters(0, false); }, idle);
    add(
        QStringLiteral("单线下载章节"), QStringLiteral("start3.png"),
        [this] { onCaptureSelectionChapters(1, false); }, idle);
    add(
        QStringLiteral("强制多线重下"), QStringLiteral("start2.png"),
        [this] { onCaptureSelectionChapters(0, true); }, idle);
    add(
        QStringLiteral("强制单线重下"), QStringLiteral("start3.png"),
        [this] { onCaptureSelectionChapters(1, true); }, idle);
    menu.addSeparator();
    add(
        QStringLiteral("从任务中删除"), QStringLiteral("leave.png"), [this] { onRemoveChapters(); },
        idle && !m_finishing && !m_closeConfirmed);
    menu.exec(global);
}

TaskStart::TaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent,
                     const std::function<void(RunnerConfig&)>& adjust)
    : QDialog(parent),
      m_ctx(ctx),
      m_taskId(task_id),
      m_view(view),
      m_mode(mode),
      m_quiet(mode == CAPTURE_MANUAL) {
    setModal(true);
    initUI();
    init_datas(adjust);
}

TaskStart::~TaskStart() = default;

bool TaskStart::isOK() const {
    return m_runner && m_runner->finished();
}

TaskOutcome TaskStart::outcome() const {
    if (m_loadFailed || !m_runner) {
        return {false, "任务读取失败"};
    }
    TaskOutcome o{isOK(), unfinishedReason(*m_runner)};
    o.ran = m_runner->passesRun() > 0;
    return o;
}

const CaptureRunner& TaskStart::runner() const {
    return *m_runner;
}

void TaskStart::setQuietCloseMs(int ms) {
    m_quietMs = ms;
}

void TaskStart::rowAction(int row, int action) {
    if (row < 0 || !m_runner || row >= static_cast<int>(m_runner->rows().size())) {
        return;
    }
    const RunnerRow& r = m_runner->rows()[static_cast<std::size_t>(row)];
    const QString url = q(r.url);
    if (action == COL_TITLE) {
        copyToClipboard(url);
        status(QStringLiteral("已将链接复制到@1剪切板@1中！@2%1@2").arg(url));
    } else if (action == COL_URL) {
        openAddress(url);
        status(QStringLiteral("已在@1默认浏览器@1中打开链接：@2%1@2").arg(url));
    } else {
        const QString file = q((fs::path(ctrl_entrySavePath->text().toStdString()) / r.filename).string());
        std::error_code ec;
        if (fs::is_regular_file(file.toStdString(), ec)) {
            openPath(file);
            status(QStringLiteral("已打开文本文件：@2%1@2").arg(file));
        } else {
            status(QStringLiteral("未能打开文件：@2%1@2，可能是章节@2未下载@2或是已@2被删除@2！").arg(file));
        }
    }
}

void TaskStart::onCaptureSelectionChapters(int model, bool recapture) {
    std::vector<std::size_t> rows;
    for (QTreeWidgetItem* item : selectedRows(ctrl_treeChapters)) {
        rows.push_back(static_cast<std::size_t>(ctrl_treeChapters->indexOfTopLevelItem(item)));
    }
    runnerCall([&] { m_runner->onCaptureSelectionChapters(rows, model, recapture); });
}

void TaskStart::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    if (m_mode == CAPTURE_MANUAL) {
        QTimer::singleShot(m_quietMs, this, [this] { m_quiet = false; });
    }
    QTimer::singleShot(100, this, [this] {
        if (m_loadFailed) {
            // Nothing to capture; an unattended window closes unfinished, unless it must say that the
            // task is busy elsewhere.
            if (m_mode != CAPTURE_MANUAL && !m_busyElsewhere) {
                overTask();
            }
        } else if (m_runner) {
            runnerCall([this] { m_runner->autoCaptureAction(); });
        }
    });
}

void TaskStart::closeEvent(QCloseEvent* event) {
    if (m_finishing) {
        event->accept();
        return;
    }
    event->ignore();
    onClose();
}

void TaskStart::reject() {
    if (m_finishing) {
        QDialog::reject();
        return;
    }
    onClose();
}

}  // namespace tomewick
