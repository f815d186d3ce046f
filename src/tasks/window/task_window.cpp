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
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/common/app_context.h"
#include "app/common/desktop.h"
#include "app/common/epub_templates.h"
#include "app/common/fonts.h"
#include "app/common/images.h"
#include "app/common/list_helpers.h"
#include "app/common/qt_strings.h"
#include "app/common/status_view.h"
#include "app/common/window_placement.h"
#include "engine/constants.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/capture_runner.h"
#include "tasks/final_output.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

const QString kTipText = QStringLiteral(
    "@1双击@1@1列表栏@1动作：【@1章节名@1】@2复制链接@2；【@1链接@1】浏览器在@2打开链接@2；【@1文件名@1】@"
    "2打开@2已捕获文件");

enum Column { COL_INDEX = 0, COL_TITLE, COL_URL, COL_FILE, COL_SIZE, COL_STATE };

}  // namespace

struct TaskStart::Impl {
    TaskStart* self;
    AppContext& ctx;
    std::int64_t taskId;
    bool view;
    int mode;
    std::unique_ptr<CaptureRunner> runner;
    QString baseTitle;
    bool quiet;  // mode 0: closing does not ask during the first seconds
    int quietMs = 10000;
    bool shownOnce = false;
    bool finishing = false;
    bool finishRequested = false;
    bool closeConfirmed = false;
    QElapsedTimer closeClock;

    QLineEdit* ctrl_entrySavePath = nullptr;
    QPushButton* ctrl_btnBrowse = nullptr;
    QComboBox* ctrl_cbbSaveModel = nullptr;
    QComboBox* ctrl_cbbCode = nullptr;
    QTreeWidget* ctrl_treeChapters = nullptr;
    QPushButton* ctrl_btnMulti = nullptr;
    QPushButton* ctrl_btnSingle = nullptr;
    QPushButton* ctrl_btnPause = nullptr;
    QPushButton* ctrl_btnClose = nullptr;
    QPushButton* ctrl_btnRedown = nullptr;
    StatusView* ctrl_textProgress = nullptr;
    QProgressBar* ctrl_progress = nullptr;
    QIcon iconSuccess, iconEmpty;
    bool outputLockedAtOpen = false;
    bool loadFailed = false;

    Impl(TaskStart* s, AppContext& c, std::int64_t id, bool v, int m)
        : self(s), ctx(c), taskId(id), view(v), mode(m), quiet(m == CAPTURE_MANUAL) {}

    fs::path images() const { return ctx.folder.imagesDir(); }

    void status(const QString& text) { setStatusContent(ctrl_textProgress, text); }

    QPushButton* makeButton(const QString& text, const QString& image) {
        auto* b = new QPushButton(loadIcon(images(), image), text);
        b->setFixedWidth(85);
        // No default button: Enter on the list or in the entry must not start, reset or close.
        b->setAutoDefault(false);
        return b;
    }

    void initUI() {
        self->setWindowIcon(loadIcon(images(), QStringLiteral("task.ico")));
        self->setFixedSize(800, 600);
        centreOnScreen(self, QSize(800, 600));
        auto* root = new QVBoxLayout(self);

        auto* output = new QGroupBox(QStringLiteral("输出设置"));
        auto* outRow = new QHBoxLayout(output);
        outRow->addWidget(new QLabel(QStringLiteral(" 保存位置")));
        ctrl_entrySavePath = new QLineEdit;
        ctrl_entrySavePath->setMinimumWidth(30 * 7);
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
        for (auto text : STRS_SAVE_MODEL)
            ctrl_cbbSaveModel->addItem(q(text));
        ctrl_cbbSaveModel->setMinimumWidth(30 * 7);
        outRow->addWidget(ctrl_cbbSaveModel);
        outRow->addWidget(new QLabel(QStringLiteral(" 输出编码")));
        ctrl_cbbCode = new QComboBox;
        for (auto text : STRS_OUTPUT_CODE)
            ctrl_cbbCode->addItem(q(text));
        ctrl_cbbCode->setMinimumWidth(9 * 9);
        outRow->addWidget(ctrl_cbbCode);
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
        root->addWidget(listBox, 1);

        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 5, 0, 5);
        buttons->setSpacing(15);
        buttons->addStretch();
        ctrl_btnMulti = makeButton(QStringLiteral("多线程开始"), QStringLiteral("start2.png"));
        ctrl_btnSingle = makeButton(QStringLiteral("单线程开始"), QStringLiteral("start3.png"));
        ctrl_btnPause = makeButton(QStringLiteral(" 暂  停"), QStringLiteral("pause.png"));
        ctrl_btnClose = makeButton(QStringLiteral("放弃任务"), QStringLiteral("leave.png"));
        ctrl_btnRedown = makeButton(QStringLiteral("重新下载"), QStringLiteral("redown.png"));
        for (auto* b : {ctrl_btnMulti, ctrl_btnSingle, ctrl_btnPause, ctrl_btnClose, ctrl_btnRedown})
            buttons->addWidget(b);
        buttons->addStretch();
        root->addLayout(buttons);

        auto* bottom = new QFrame;
        bottom->setFrameShape(QFrame::StyledPanel);
        auto* bottomLayout = new QVBoxLayout(bottom);
        ctrl_textProgress = makeStatusLine(bottom, 1, 11);
        ctrl_textProgress->setFrameShadow(QFrame::Sunken);
        ctrl_textProgress->setLineWrapMode(QTextEdit::NoWrap);
        ctrl_textProgress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ctrl_textProgress->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bottomLayout->addWidget(ctrl_textProgress);
        ctrl_progress = new QProgressBar;
        ctrl_progress->setRange(0, 400);
        ctrl_progress->setTextVisible(false);
        bottomLayout->addWidget(ctrl_progress);
        root->addWidget(bottom);

        iconSuccess = loadIcon(images(), QStringLiteral("success.png"));
        iconEmpty = loadIcon(images(), QStringLiteral("empty.png"));

        connect(ctrl_btnMulti, &QPushButton::clicked, self, [this] { start(PassKind::Multi, 0); });
        connect(ctrl_btnSingle, &QPushButton::clicked, self, [this] { start(PassKind::Single, 0); });
        connect(ctrl_btnPause, &QPushButton::clicked, self, [this] { runner->stop(); });
        connect(ctrl_btnClose, &QPushButton::clicked, self, [this] { onClose(); });
        connect(ctrl_btnRedown, &QPushButton::clicked, self, [this] { recaptureBook(); });
        connect(ctrl_btnBrowse, &QPushButton::clicked, self, [this] { onBrowse(); });
        connect(ctrl_cbbSaveModel, qOverload<int>(&QComboBox::activated), self,
                [this](int i) { onSaveModel(i); });
        connect(ctrl_treeChapters, &QTreeWidget::itemDoubleClicked, self,
                [this](QTreeWidgetItem* item, int column) {
                    if (item)
                        self->rowAction(ctrl_treeChapters->indexOfTopLevelItem(item), column);
                });
        connect(ctrl_treeChapters, &QWidget::customContextMenuRequested, self,
                [this](const QPoint& pos) { onMenu(ctrl_treeChapters->viewport()->mapToGlobal(pos)); });
    }

    RunnerHooks hooks() {
        RunnerHooks h;
        h.progress = [this](double fraction, const std::string&) {
            ctrl_progress->setValue(static_cast<int>(fraction * 400));
        };
        h.status = [this](const std::string& text) { status(q(text)); };
        h.rowChanged = [this](std::size_t row, bool scroll) { updateRow(row, scroll); };
        h.passKind = [this](PassKind kind) {
            self->setWindowTitle(kind == PassKind::Multi ? baseTitle + QStringLiteral("【多线程下载中】")
                                 : kind == PassKind::Single ? baseTitle + QStringLiteral("【单线程下载中】")
                                                            : baseTitle);
        };
        h.stateChanged = [this] { updateButtons(); };
        h.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
        h.askSwitchToSingle = [this] {
            return ctx.prompter &&
                   ctx.prompter->question(
                       self, QStringLiteral("出错章节过多"),
                       QStringLiteral("当前网站可能不支持多线程下载，是否切换到单线种下载模式？")) ==
                       Answer::Yes;
        };
        h.failuresShown = [this](const std::vector<std::size_t>& rows) {
            QSet<QString> ids;
            for (auto row : rows)
                if (row < runner->rows().size())
                    ids.insert(QString::number(runner->rows()[row].id));
            showInterlacedStyle(ctrl_treeChapters, ids);
        };
        h.outputStarted = [this] { status(QStringLiteral("开始生成输出文件...")); };
        h.output = [this]() -> Result<OutputResult> {
            auto out = outputTaskFile(ctx.folder, taskId);
            if (!out)
                return out;
            const QString folder = ctrl_entrySavePath->text();
            StatusButton button{QStringLiteral("打开目录"), [folder] { openFolder(folder); },
                                programFont(QStringLiteral("宋体"), 8), QColor(Qt::blue)};
            setStatusContent(ctrl_textProgress, QStringLiteral("开始生成输出文件...") + q(out->message) + " ",
                             QPixmap(), QString(), &button);
            return out;
        };
        h.finish = [this] { requestFinish(); };
        return h;
    }

    void init_datas() {
        Settings settings = loadSettings(ctx.folder, INT_TASK_WINDOW_THREAD_DEFAULT);
        RunnerConfig config;
        config.folder = ctx.folder;
        config.taskId = taskId;
        config.mode = mode;
        config.threads = settings.Thread;
        config.autoTry = settings.AutoTry;
        config.timeout = ctx.settings.Timeout;
        config.tries = ctx.settings.TryTime;
        config.choice = [this] {
            return OutputChoice{ctrl_entrySavePath->text().toStdString(), ctrl_cbbSaveModel->currentIndex(),
                                ctrl_cbbCode->currentText().toStdString()};
        };
        runner = std::make_unique<CaptureRunner>(config, hooks());
        if (auto loaded = runner->load(); !loaded) {
            status(QStringLiteral("任务读取失败：@1%1@1").arg(q(loaded.error())));
            baseTitle = QStringLiteral("任务捕获窗口——《》");
            self->setWindowTitle(baseTitle);
            for (auto* b : {ctrl_btnMulti, ctrl_btnSingle, ctrl_btnPause, ctrl_btnRedown})
                b->setEnabled(false);
            loadFailed = true;
            return;
        }
        const TaskRow& task = runner->task();
        baseTitle = QStringLiteral("任务捕获窗口——《%1》").arg(q(task.name));
        self->setWindowTitle(baseTitle);
        ctrl_entrySavePath->setText(q(task.save));
        ctrl_cbbSaveModel->setCurrentIndex(task.saveModel > 0 && task.saveModel < 8 ? task.saveModel
                                                                                    : settings.SaveModel);
        const QString code = task.code.empty() ? q(settings.Code) : q(task.code);
        int codeIndex = 0;
        for (int i = 0; i < ctrl_cbbCode->count(); ++i)
            if (ctrl_cbbCode->itemText(i).compare(code, Qt::CaseInsensitive) == 0)
                codeIndex = i;
        ctrl_cbbCode->setCurrentIndex(codeIndex);

        QList<QTreeWidgetItem*> items;
        const auto& rows = runner->rows();
        items.reserve(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* item = new QTreeWidgetItem;
            item->setText(COL_INDEX, QStringLiteral(" %1").arg(i + 1));
            item->setText(COL_TITLE, q(rows[i].title));
            item->setText(COL_URL, q(rows[i].url));
            item->setText(COL_FILE, q(rows[i].filename));
            item->setText(COL_SIZE, q(rows[i].size));
            item->setText(COL_STATE, rows[i].complete ? QStringLiteral("1") : QStringLiteral("0"));
            item->setIcon(COL_INDEX, rows[i].complete ? iconSuccess : iconEmpty);
            setRowId(item, QString::number(rows[i].id));
            items.push_back(item);
        }
        ctrl_treeChapters->addTopLevelItems(items);
        showInterlacedStyle(ctrl_treeChapters);
        // Wide enough for the state image and the largest position, so no number is cut to "…".
        const QString widest = QStringLiteral(" %1").arg(rows.size());
        const int indexWidth = ctrl_treeChapters->iconSize().width() + 16 +
                               ctrl_treeChapters->fontMetrics().horizontalAdvance(widest);
        ctrl_treeChapters->setColumnWidth(COL_INDEX,
                                          std::max(ctrl_treeChapters->columnWidth(COL_INDEX), indexWidth));

        const bool anyComplete = runner->completeCount() > 0;
        outputLockedAtOpen = anyComplete || view;
        disabledOutputWidget(outputLockedAtOpen);
        if (anyComplete) {
            ctrl_progress->setValue(static_cast<int>(runner->progressFraction() * 400));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", runner->progressFraction() * 100.0);
            status(QStringLiteral("@1%1%@1 ").arg(buf) + QStringLiteral("下载进度！") + kTipText);
            const auto pending = runner->pendingIds();
            if (!pending.empty()) {
                if (QTreeWidgetItem* item = findRow(ctrl_treeChapters, QString::number(pending.front())))
                    ctrl_treeChapters->scrollToItem(item);
            }
        } else {
            status(kTipText);
        }
        updateButtons();
    }

    void disabledOutputWidget(bool disabled) {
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

    void updateButtons() {
        if (!runner || loadFailed)
            return;
        const bool locked = runner->outputLocked() || (outputLockedAtOpen && !runner->resetDone());
        ctrl_entrySavePath->setEnabled(!locked);
        ctrl_btnBrowse->setEnabled(!locked);
        ctrl_cbbSaveModel->setEnabled(!locked);
        ctrl_cbbCode->setEnabled(!locked);
        const bool retry = runner->retrying();
        ctrl_btnMulti->setText(retry ? QStringLiteral("多线程重试") : QStringLiteral("多线程开始"));
        ctrl_btnSingle->setText(retry ? QStringLiteral("单线程重试") : QStringLiteral("单线程开始"));
        if (view && !runner->resetDone()) {
            ctrl_btnMulti->setEnabled(false);
            ctrl_btnSingle->setEnabled(false);
            ctrl_btnPause->setEnabled(false);
            ctrl_btnClose->setText(QStringLiteral(" 关  闭"));
            return;
        }
        ctrl_btnClose->setText(QStringLiteral("放弃任务"));
        // running() is already set when the pass announces its start, before busy() is.
        const bool canStart =
            !runner->busy() && !runner->running() && !runner->finished() && !runner->closing();
        ctrl_btnMulti->setEnabled(canStart);
        ctrl_btnSingle->setEnabled(canStart);
        ctrl_btnPause->setEnabled(!runner->closing());
    }

    void updateRow(std::size_t row, bool scroll) {
        QTreeWidgetItem* item = ctrl_treeChapters->topLevelItem(static_cast<int>(row));
        if (!item || row >= runner->rows().size())
            return;
        const RunnerRow& r = runner->rows()[row];
        item->setText(COL_SIZE, q(r.size));
        item->setText(COL_STATE, r.complete ? QStringLiteral("1") : QStringLiteral("0"));
        item->setIcon(COL_INDEX, r.complete ? iconSuccess : iconEmpty);
        if (scroll)
            ctrl_treeChapters->scrollToItem(item);
    }

    // Every runner operation goes through here, so finishing waits until the pass has unwound.
    void runnerCall(const std::function<void()>& call) {
        if (runner->busy() || finishing)
            return;
        call();
        updateButtons();
        afterRunner();
    }

    void afterRunner() {
        if (runner->busy())
            return;
        if (closeConfirmed) {
            const qint64 left = 500 - closeClock.elapsed();
            QTimer::singleShot(static_cast<int>(std::max<qint64>(0, left)), self, [this] { overTask(); });
        } else if (finishRequested) {
            QTimer::singleShot(0, self, [this] { overTask(); });
        }
    }

    void start(PassKind kind, int part) {
        if (kind == PassKind::Multi)
            runnerCall([&] { runner->multithreadingStart(part); });
        else
            runnerCall([&] { runner->generalCaptureStart(part); });
    }

    void requestFinish() { finishRequested = true; }

    void overTask() {
        if (finishing)
            return;
        finishing = true;
        runner->overTask(view && !runner->resetDone());
        self->done(runner->finished() ? QDialog::Accepted : QDialog::Rejected);
    }

    void onClose() {
        if (finishing || closeConfirmed)
            return;
        const bool ask = !runner->finished() && !(view && !runner->resetDone()) && !quiet && !loadFailed;
        if (ask) {
            if (!ctx.prompter ||
                ctx.prompter->question(self, QStringLiteral("放弃下载"),
                                       QStringLiteral("确定要放弃本次下载操作？\n任务已存在数据库，放弃后仍可"
                                                      "在主窗口中打开本窗口继续下载！"),
                                       true) != Answer::Yes)
                return;
            closeConfirmed = true;
            closeClock.start();
            runner->close();
            if (runner->resetDone() && ctx.mainWindow)
                ctx.mainWindow->refreshTask(taskId);
            afterRunner();
            return;
        }
        if (runner->busy()) {
            runner->close();
            closeConfirmed = true;
            closeClock.start();
            return;
        }
        overTask();
    }

    void recaptureBook() {
        if (!ctx.prompter)
            return;
        const Answer a = ctx.prompter->question(
            self, QStringLiteral("任务重新下载"),
            QStringLiteral("重新下载将覆盖原已下载的章节内容，是否重新下载？\n【是】先删除原已下载的章节文件"
                           "；\n【否】不删除章节文件，只进行覆盖；\n【取消】放弃本次操作。"),
            true);
        if (a != Answer::Yes && a != Answer::No)
            return;
        runner->recaptureBook(a == Answer::Yes);
        view = false;
        if (ctx.mainWindow)
            ctx.mainWindow->setTaskInfo(taskId, 0);
        outputLockedAtOpen = false;
        disabledOutputWidget(false);
        ctrl_progress->setValue(0);
        updateButtons();
    }

    void onBrowse() {
        if (!ctx.prompter)
            return;
        fs::path folder = ctrl_entrySavePath->text().toStdString();
        // "…/name/" names the folder "name", as a start does.
        if (!folder.has_filename() && folder.has_relative_path())
            folder = folder.parent_path();
        std::error_code ec;
        QString startAt = q(folder.string());
        if (!fs::is_directory(folder, ec)) {
            if (fs::is_directory(folder.parent_path(), ec)) {
                const QString text =
                    QStringLiteral("“%1”文件夹不存在，是否要创建？\n").arg(q(folder.filename().string())) +
                    QStringLiteral(
                        "下载时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上");
                if (ctx.prompter->question(self, QStringLiteral("创建文件夹"), text) == Answer::Yes &&
                    fs::create_directory(folder, ec))
                    startAt = q(folder.string());
                else
                    startAt = q(folder.parent_path().string());
            } else {
                startAt = q(ctx.folder.downloadDir().string());
            }
        }
        const QString chosen = ctx.prompter->existingDirectory(self, QStringLiteral("指定存放位置"), startAt);
        if (!chosen.isEmpty())
            ctrl_entrySavePath->setText(chosen);
    }

    void onSaveModel(int index) {
        if (index != SAVE_EPUB_KEEP && index != SAVE_EPUB_DELETE)
            return;
        if (!epubTemplatesPresent(ctx.prompter, self, ctx.folder.resources))
            ctrl_cbbSaveModel->setCurrentIndex(0);
    }

    void onMenu(const QPoint& global) {
        QMenu menu(self);
        auto add = [&](const QString& label, const QString& image, std::function<void()> action,
                       bool enabled) {
            QAction* a = menu.addAction(loadIcon(images(), image), label);
            a->setEnabled(enabled);
            connect(a, &QAction::triggered, self, std::move(action));
        };
        auto focused = [this] {
            QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
            return item ? ctrl_treeChapters->indexOfTopLevelItem(item) : -1;
        };
        const bool idle = !runner->busy();
        add(
            QStringLiteral("打开章节链接"), QStringLiteral("step01.png"),
            [=, this] { self->rowAction(focused(), 2); }, true);
        add(
            QStringLiteral("复制章节链接"), QStringLiteral("copy.png"),
            [=, this] { self->rowAction(focused(), 1); }, true);
        add(
            QStringLiteral("打开下载章节"), QStringLiteral("notepad.png"),
            [=, this] { self->rowAction(focused(), 3); }, true);
        menu.addSeparator();
        add(
            QStringLiteral("多线下载章节"), QStringLiteral("start2.png"),
            [this] { self->onCaptureSelectionChapters(0, false); }, idle);
        add(
            QStringLiteral("单线下载章节"), QStringLiteral("start3.png"),
            [this] { self->onCaptureSelectionChapters(1, false); }, idle);
        add(
            QStringLiteral("强制多线重下"), QStringLiteral("start2.png"),
            [this] { self->onCaptureSelectionChapters(0, true); }, idle);
        add(
            QStringLiteral("强制单线重下"), QStringLiteral("start3.png"),
            [this] { self->onCaptureSelectionChapters(1, true); }, idle);
        menu.exec(global);
    }
};

TaskStart::TaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent)
    : QDialog(parent), m_impl(std::make_unique<Impl>(this, ctx, task_id, view, mode)) {
    setModal(true);
    m_impl->initUI();
    m_impl->init_datas();
}

TaskStart::~TaskStart() = default;

bool TaskStart::isOK() const {
    return m_impl->runner && m_impl->runner->finished();
}

void TaskStart::disabledOutputWidget(bool disabled) {
    m_impl->disabledOutputWidget(disabled);
}

CaptureRunner& TaskStart::runner() {
    return *m_impl->runner;
}
QTreeWidget* TaskStart::chapterList() const {
    return m_impl->ctrl_treeChapters;
}
QPushButton* TaskStart::button(int index) const {
    QPushButton* all[] = {m_impl->ctrl_btnMulti, m_impl->ctrl_btnSingle, m_impl->ctrl_btnPause,
                          m_impl->ctrl_btnClose, m_impl->ctrl_btnRedown};
    return index >= 0 && index < 5 ? all[index] : nullptr;
}
QLineEdit* TaskStart::savePathEntry() const {
    return m_impl->ctrl_entrySavePath;
}
QComboBox* TaskStart::saveModelBox() const {
    return m_impl->ctrl_cbbSaveModel;
}
QComboBox* TaskStart::codeBox() const {
    return m_impl->ctrl_cbbCode;
}
QTextEdit* TaskStart::progressLine() const {
    return m_impl->ctrl_textProgress;
}
QProgressBar* TaskStart::progressBar() const {
    return m_impl->ctrl_progress;
}

void TaskStart::setQuietCloseMs(int ms) {
    m_impl->quietMs = ms;
}

void TaskStart::rowAction(int row, int action) {
    if (row < 0 || !m_impl->runner || row >= static_cast<int>(m_impl->runner->rows().size()))
        return;
    const RunnerRow& r = m_impl->runner->rows()[static_cast<std::size_t>(row)];
    const QString url = q(r.url);
    if (action == COL_TITLE) {
        copyToClipboard(url);
        m_impl->status(QStringLiteral("已将链接复制到@1剪切板@1中！@2%1@2").arg(url));
    } else if (action == COL_URL) {
        openAddress(url);
        m_impl->status(QStringLiteral("已在@1默认浏览器@1中打开链接：@2%1@2").arg(url));
    } else {
        const QString file =
            q((fs::path(m_impl->ctrl_entrySavePath->text().toStdString()) / r.filename).string());
        std::error_code ec;
        if (fs::is_regular_file(file.toStdString(), ec)) {
            openPath(file);
            m_impl->status(QStringLiteral("已打开文本文件：@2%1@2").arg(file));
        } else {
            m_impl->status(
                QStringLiteral("未能打开文件：@2%1@2，可能是章节@2未下载@2或是已@2被删除@2！").arg(file));
        }
    }
}

void TaskStart::onCaptureSelectionChapters(int model, bool recapture) {
    std::vector<std::size_t> rows;
    for (QTreeWidgetItem* item : selectedRows(m_impl->ctrl_treeChapters))
        rows.push_back(static_cast<std::size_t>(m_impl->ctrl_treeChapters->indexOfTopLevelItem(item)));
    m_impl->runnerCall([&] { m_impl->runner->onCaptureSelectionChapters(rows, model, recapture); });
}

void TaskStart::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_impl->shownOnce)
        return;
    m_impl->shownOnce = true;
    if (m_impl->mode == CAPTURE_MANUAL)
        QTimer::singleShot(m_impl->quietMs, this, [this] { m_impl->quiet = false; });
    QTimer::singleShot(100, this, [this] {
        if (m_impl->loadFailed) {
            // Nothing to capture; an unattended window closes unfinished.
            if (m_impl->mode != CAPTURE_MANUAL)
                m_impl->overTask();
        } else if (m_impl->runner) {
            m_impl->runnerCall([this] { m_impl->runner->autoCaptureAction(); });
        }
    });
}

void TaskStart::closeEvent(QCloseEvent* event) {
    if (m_impl->finishing) {
        event->accept();
        return;
    }
    event->ignore();
    m_impl->onClose();
}

void TaskStart::reject() {
    if (m_impl->finishing) {
        QDialog::reject();
        return;
    }
    m_impl->onClose();
}

}  // namespace tomewick
