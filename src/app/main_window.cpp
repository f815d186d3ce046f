#include "app/main_window.h"

#include "dialogs/about_window.h"
#include "dialogs/capture_log_manager.h"
#include "dialogs/help_window.h"
#include "dialogs/progress_window.h"
#include "dialogs/settings_dialog.h"
#include "engine/constants.h"
#include "gui/background_job.h"
#include "gui/desktop.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "sites/window/web_site_manager.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "tasks/book_update.h"
#include "tasks/capture_runner.h"
#include "tasks/final_output.h"
#include "tasks/task_repair.h"
#include "wizard/window/capture_task.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tomewick {

namespace {

struct ToolDef {
    const char* name;
    const char* image;
    const char* tip;  // empty: no tooltip
};

// nullptr name = separator
const ToolDef TOOLS[] = {
    {"新建", "new.ico", "@1新建下载任务@1，可根据导航窗口设定规则"},
    {"任务", "task.ico", "打开当前@1任务面板@1，可查看任务信息，提供下载操作\n与@2双击任务@2命令相同"},
    {nullptr, nullptr, nullptr},
    {"开始1", "start.png",
     "以@1智能模式@1开始下载当前选中的任务\n优先@2多线程@2，出错较多时自动切换回@2单线程@2"},
    {"开始2", "start2.png",
     "以@1多线程@1模式开始下载当前@2选中@"
     "2的任务\n注意：不是每个网站都支持多线程下载\n若出错次数达到设定值后将跳过该任务"},
    {"开始3", "start3.png",
     "以@1单线程@1模式开始下载当前@2选中@2的任务\n单线程速度慢但@2稳定@"
     "2，时间充裕建议使用\n若出错次数达到设定值后将跳过该任务"},
    {"全开1", "all_start.png",
     "以@1智能模式@1开始下载所有未完成任务\n优先@2多线程@2，出错较多时自动切换回@2单线程@2"},
    {"全开2", "all_start2.png",
     "以@1多线程@"
     "1模式开始下载所有未完成任务\n注意：不是每个网站都支持多线程下载\n若出错次数达到设定值后将跳过该任务"},
    {"全开3", "all_start3.png",
     "以@1单线程@1模式开始下载所有未完成任务\n单线程速度慢但@2稳定@"
     "2，时间充裕建议使用\n若出错次数达到设定值后将跳过该任务"},
    {nullptr, nullptr, nullptr},
    {"重下", "redown.png", "@1重置任务@1，@2重新下载@2所有章节\n允许在任务面板中修改输出设置"},
    {"删除", "delete.png", "@1删除@1选中的任务，可选择是否删除已下载的数据"},
    {"刷新", "refresh.png", "@1刷新@1列表中所有任务信息\n右键菜单中的@2刷新@2仅针对选中任务"},
    {"目录", "path.png", "打开任务的@1保存目录@1"},
    {"更新全部连载", "book.png",
     "@1更新全部连载@1：依次读取每本连载中的书的目录，加入新章节\n同一网站的书按网站节奏一本一本读取，"
     "结束时列出每本书的结果\n网站标明完结的书更新后不再是连载"},
    {nullptr, nullptr, nullptr},
    {"网站", "web.ico", "打开@1预设网站@1管理窗口\n支持导入上版本的数据"},
    {"记录", "log.ico", "打开@1下载记录@1管理窗口\n可查看历史下载记录"},
    {"设置", "setup.ico", "打开@1系统设置@1管理窗口\n可改变线程数量、重试次数等"},
    {"帮助", "help.png", ""},
    {"关于", "about.png", "打开软件@1关于窗口@1支持作者"},
};

constexpr int BAR_LENGTH = 23;

QString repeat(const QString& s, int n) {
    return n > 0 ? s.repeated(n) : QString();
}

}  // namespace

main::main(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    // The program installs the real task window (application.cpp); until then the command says so.
    m_openTask = [this](std::int64_t, bool, int) {
        setStatus(QStringLiteral("@1任务窗口@1尚未提供。"));
        return false;
    };
    initUI();
    init_datas();
}

QIcon main::icon(const QString& name) const {
    return loadIcon(m_ctx.folder.imagesDir(), name);
}

void main::initUI() {
    setWindowTitle(q(STR_APP_NAME) + QStringLiteral("    ——") + q(STR_APP_VERSION));
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOnScreen(this, QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT));
    setWindowIcon(QIcon(QStringLiteral(":/tomewick/tomewick.ico")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* toolbar = new QFrame(this);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(1);
    const auto tipTime = [this] { return m_ctx.settings.TipTime; };
    for (const auto& t : TOOLS) {
        if (!t.name) {
            auto* sep = new QFrame(toolbar);
            sep->setFrameShape(QFrame::VLine);
            sep->setFrameShadow(QFrame::Sunken);
            tools->addWidget(sep);
            continue;
        }
        auto* b = new QToolButton(toolbar);
        b->setObjectName(QString::fromUtf8(t.name));
        b->setAccessibleName(QString::fromUtf8(t.name));
        b->setIcon(icon(QString::fromUtf8(t.image)));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(36, 34);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        if (*t.tip) {
            createToolTip(b, QString::fromUtf8(t.tip), tipTime);
        }
        tools->addWidget(b);
        ctrl_buttons << b;
    }
    tools->addStretch(1);
    layout->addWidget(toolbar);

    auto connectTool = [this](const char* name, auto fn) {
        if (QToolButton* b = toolButton(QString::fromUtf8(name))) {
            connect(b, &QToolButton::clicked, this, fn);
        }
    };
    connectTool("新建", [this] { onNewTask(); });
    connectTool("任务", [this] { onOpenTask(); });
    connectTool("开始1", [this] { onStartTasks(false, 1); });
    connectTool("开始2", [this] { onStartTasks(false, 2); });
    connectTool("开始3", [this] { onStartTasks(false, 3); });
    connectTool("全开1", [this] { onStartTasks(true, 1); });
    connectTool("全开2", [this] { onStartTasks(true, 2); });
    connectTool("全开3", [this] { onStartTasks(true, 3); });
    connectTool("重下", [this] { onRestartTasks(); });
    connectTool("删除", [this] { onDeleteTask(); });
    connectTool("刷新", [this] { onRefresh(); });
    connectTool("目录", [this] { onOpenFolder(); });
    connectTool("更新全部连载", [this] { onUpdateAllTasks(); });
    connectTool("网站", [this] { onWebSites(); });
    connectTool("记录", [this] { onCaptureLog(); });
    connectTool("设置", [this] { onSetup(); });
    connectTool("帮助", [this] { onHelp(); });
    connectTool("关于", [this] { onAbout(); });

    auto* group = new QGroupBox(QStringLiteral("下载任务列表"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(3, 3, 3, 3);
    ctrl_treeTasks = new QTreeWidget(group);
    ctrl_treeTasks->setObjectName(QStringLiteral("ctrl_treeTasks"));
    ctrl_treeTasks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ctrl_treeTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_treeTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeTasks->installEventFilter(this);
    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(new QLabel(QStringLiteral("关键字"), group));
    ctrl_entryKeyword = new QLineEdit(group);
    ctrl_entryKeyword->setObjectName(QStringLiteral("ctrl_entryKeyword"));
    ctrl_entryKeyword->setPlaceholderText(QStringLiteral("任务名或网址，多个关键字以空格分开"));
    ctrl_entryKeyword->setClearButtonEnabled(true);
    keywordRow->addWidget(ctrl_entryKeyword, 1);
    groupLayout->addLayout(keywordRow);
    groupLayout->addWidget(ctrl_treeTasks);
    connect(ctrl_entryKeyword, &QLineEdit::textChanged, this, [this] { onFilterTasks(); });
    layout->addWidget(group, 1);

    ctrl_status = makeStatusLine(this, 2, 9);
    ctrl_status->setObjectName(QStringLiteral("ctrl_status"));
    ctrl_status->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(ctrl_status);

    connect(ctrl_treeTasks, &QTreeWidget::itemDoubleClicked, this, [this] { onOpenTask(); });
    connect(ctrl_treeTasks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        preparedPopupMenu()->popup(ctrl_treeTasks->viewport()->mapToGlobal(pos));
    });
    setTabOrder(ctrl_treeTasks, ctrl_buttons.first());
    ctrl_treeTasks->setFocus();
}

void main::initMenu() {
    ctrl_menu = new QMenu(this);
    ctrl_menu->setObjectName(QStringLiteral("ctrl_menu"));
    auto add = [this](QMenu* menu, const char* label, const char* image, auto fn) {
        QAction* a = menu->addAction(icon(QString::fromUtf8(image)), QString::fromUtf8(label));
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    m_menuActions << add(ctrl_menu, " 新建任务", "new.ico", [this] { onNewTask(); });
    m_menuActions << add(ctrl_menu, " 查看任务", "task.ico", [this] { onOpenTask(); });
    m_menuActions << add(ctrl_menu, " 重新下载", "redown.png", [this] { onRestartTasks(); });
    m_menuActions << add(ctrl_menu, " 删除任务", "delete.png", [this] { onDeleteTask(); });
    m_menuActions << add(ctrl_menu, " 刷新任务", "refresh.png", [this] { onRefreshSelected(); });
    m_menuActions << add(ctrl_menu, " 打开目录", "path.png", [this] { onOpenFolder(); });
    m_menuActions << add(ctrl_menu, " 更新章节", "book.png", [this] { onUpdateTask(); });
    m_menuActions.last()->setObjectName(QStringLiteral("ctrl_actUpdate"));
    ctrl_menu->addSeparator();
    auto* start = new QMenu(QStringLiteral(" 开始任务"), ctrl_menu);
    start->setIcon(icon(QStringLiteral("start3.png")));
    add(start, " 智能下载", "start.png", [this] { onStartTasks(false, 1); });
    add(start, " 多线程下载", "start2.png", [this] { onStartTasks(false, 2); });
    add(start, " 单线程下载", "start3.png", [this] { onStartTasks(false, 3); });
    m_menuActions << ctrl_menu->addMenu(start);
    auto* all = new QMenu(QStringLiteral(" 全部开始"), ctrl_menu);
    all->setIcon(icon(QStringLiteral("all_start3.png")));
    add(all, " 智能下载", "all_start.png", [this] { onStartTasks(true, 1); });
    add(all, " 多线程下载", "all_start2.png", [this] { onStartTasks(true, 2); });
    add(all, " 单线程下载", "all_start3.png", [this] { onStartTasks(true, 3); });
    m_menuActions << ctrl_menu->addMenu(all);
    initLibraryMenu();
}

QMenu* main::preparedPopupMenu() {
    const bool selected = !selectedRows(ctrl_treeTasks).isEmpty();
    for (int i = 1; i <= 7; ++i) {
        m_menuActions[i]->setEnabled(selected);
    }
    m_menuActions[6]->setEnabled(selected && !m_updating);
    m_menuActions[8]->setEnabled(ctrl_treeTasks->topLevelItemCount() > 0);
    prepareLibraryMenu(selected);
    return ctrl_menu;
}

QToolButton* main::toolButton(const QString& name) const {
    for (auto* b : ctrl_buttons) {
        if (b->objectName() == name) {
            return b;
        }
    }
    return nullptr;
}

void main::init_datas() {
    createSetupTable(m_ctx.folder);
    createTaskTables(m_ctx.folder);
    m_ctx.settings = loadSettings(m_ctx.folder);
    // Wide enough for the state image and a four-digit number.
    const int indexWidth = ctrl_treeTasks->iconSize().width() + 24 +
                           ctrl_treeTasks->fontMetrics().horizontalAdvance(QStringLiteral(" 9999"));
    setColumns(
        ctrl_treeTasks,
        {QStringLiteral("序号"), QStringLiteral("任务名"), QStringLiteral("章节数"), QStringLiteral("已下载"),
         QStringLiteral("进度"), QStringLiteral("最后更新"), QStringLiteral("最后错误")},
        {std::max(30 + 16, indexWidth), 250, 40, 40, 320, 130, 200}, 20, 0, {Qt::AlignRight});
    // The text bar and its percentage whole, however wide the list's font draws the bar's characters.
    const QFontMetrics metrics = ctrl_treeTasks->fontMetrics();
    const int progressWidth = 16 + std::max(metrics.horizontalAdvance(progressText(0, 1)),
                                            metrics.horizontalAdvance(progressText(1, 1)));
    ctrl_treeTasks->setColumnWidth(4, std::max(ctrl_treeTasks->columnWidth(4), progressWidth));
    ctrl_treeTasks->header()->setStretchLastSection(true);
    ctrl_treeTasks->header()->setSectionsClickable(true);
    ctrl_treeTasks->header()->setSortIndicatorShown(false);
    connect(ctrl_treeTasks->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        ctrl_treeTasks->header()->setSortIndicatorShown(true);
        onSortTasks(column);
    });
    refreshTasks();
    initMenu();
    const auto images = m_ctx.folder.imagesDir();
    ctrl_status->clear();
    setStatusContent(ctrl_status, QStringLiteral("\t"), loadImage(images, QStringLiteral("empty.png")),
                     QStringLiteral("：表示未开始下载任务\t"));
    setStatusContent(ctrl_status, QString(), loadImage(images, QStringLiteral("part.png")),
                     QStringLiteral("：表示下载中任务\t"), nullptr, false);
    setStatusContent(ctrl_status, QString(), loadImage(images, QStringLiteral("complete.png")),
                     QStringLiteral("：表示下载完成任务"), nullptr, false);
}

void main::showStartupNote() {
    if (startNoteWanted(m_ctx.folder)) {
        readme note(m_ctx, 0, this);
        note.run();
    }
}

QString main::progressText(std::int64_t c, std::int64_t n) {
    static const QString full = QStringLiteral("█"), line = QStringLiteral("━");
    QString bar;
    if (n <= 0 || c <= 0) {
        bar = QStringLiteral("┣") + repeat(line, BAR_LENGTH - 2) + QStringLiteral("┫");
    } else if (c >= n) {
        bar = repeat(full, BAR_LENGTH);
    } else {
        const int k = std::max<int>(1, static_cast<int>(BAR_LENGTH * c / n));
        bar = repeat(full, k) + repeat(line, BAR_LENGTH - 1 - k) + QStringLiteral("┫");
    }
    const double pct = n > 0 ? static_cast<double>(c) / static_cast<double>(n) * 100.0 : 0.0;
    return bar + QStringLiteral(" ") + QString::number(pct, 'f', 2) + QStringLiteral("%");
}

QString main::stateImageName(std::int64_t c, std::int64_t n) {
    if (c <= 0) {
        return QStringLiteral("empty.png");
    }
    return c >= n ? QStringLiteral("complete.png") : QStringLiteral("part.png");
}

void main::fillRow(QTreeWidgetItem* item, std::int64_t c, std::int64_t n) {
    item->setText(2, QString::number(n));
    item->setText(3, QString::number(c));
    item->setText(4, progressText(c, n));
    item->setIcon(0, icon(stateImageName(c, n)));
    setSortKeys(item, c, n);
}

std::int64_t main::taskIdOf(const QTreeWidgetItem* item) const {
    return rowId(item).toLongLong();
}

QString main::refreshTasks(const QList<std::int64_t>& items, int index, int add) {
    QString lastName;
    // The whole list counts every task in one pass; a few rows count only their own tasks.
    std::map<std::int64_t, TaskCounts> byTask;
    if (items.isEmpty()) {
        if (auto counts = loadTaskCounts(m_ctx.folder)) {
            byTask = std::move(*counts);
        }
    }
    auto countsOf = [&](std::int64_t id) {
        if (!items.isEmpty()) {
            return loadTaskCount(m_ctx.folder, id).valueOr(TaskCounts{});
        }
        auto it = byTask.find(id);
        return it == byTask.end() ? TaskCounts{} : it->second;
    };
    // `position`: where the row ends up once every row is in (-1: not known yet).
    loadRuns();
    auto makeRow = [&](const TaskRow& t, int number, int position) {
        QTreeWidgetItem* item = newTaskItem(t, number);
        const TaskCounts tc = countsOf(t.id);
        fillRow(item, tc.complete, tc.total);
        fillRunColumns(item);
        if (position >= 0) {
            stripeRow(item, position, false, ctrl_treeTasks->columnCount());
        }
        ctrl_treeTasks->insertTopLevelItem(0, item);
        lastName = QString::fromStdString(t.name);
    };
    if (items.isEmpty()) {
        ctrl_treeTasks->clear();
        auto tasks = loadTasks(m_ctx.folder);
        if (tasks) {
            const int count = static_cast<int>(tasks->size());
            int number = 0;
            for (const auto& t : *tasks) {
                ++number;
                makeRow(t, number, count - number);  // each row goes in on top
            }
        }
    } else if (!add) {
        for (std::int64_t id : items) {
            QTreeWidgetItem* item = findRow(ctrl_treeTasks, QString::number(id));
            auto task = loadTask(m_ctx.folder, id);
            if (!item || !task) {
                continue;
            }
            const TaskCounts tc = countsOf(id);
            fillRow(item, tc.complete, tc.total);
            fillRunColumns(item);
            lastName = QString::fromStdString(task->name);
        }
    } else {
        int number = index;
        for (std::int64_t id : items) {
            if (auto task = loadTask(m_ctx.folder, id)) {
                makeRow(*task, ++number, -1);
            }
        }
    }
    if (items.isEmpty()) {
        applySort();
    }
    showInterlacedStyle(ctrl_treeTasks);
    onFilterTasks(false);
    return lastName;
}

void main::setStatus(const QString& text) {
    setStatusContent(ctrl_status, text);
}

void main::addTaskToMainWindow(std::int64_t task_id, int start) {
    const QString name = refreshTasks({task_id}, ctrl_treeTasks->topLevelItemCount(), 1);
    // The new task becomes the one selected, so 开始 starts it and not the one selected before.
    if (QTreeWidgetItem* item = findRow(ctrl_treeTasks, QString::number(task_id))) {
        ctrl_treeTasks->setCurrentItem(item, 0,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ctrl_treeTasks->scrollToItem(item);
    }
    setStatus(QStringLiteral("成功添加“@1%1@1”任务！").arg(name));
    if (!start) {
        return;
    }
    if (m_wizardOpen) {
        // The wizard's work is handed on: it closes first, then the task window opens.
        m_startAfterWizard = task_id;
    } else {
        openTaskWindow(task_id);
    }
}

void main::openTaskWindow(std::int64_t task_id) {
    QTreeWidgetItem* item = findRow(ctrl_treeTasks, QString::number(task_id));
    if (!item) {
        return;
    }
    const bool view = item->text(2) == item->text(3);
    noteRun(task_id, m_openTask(task_id, view, 0));
    refreshTasks({task_id});
}

void main::setTaskInfo(std::int64_t task_id, int complete) {
    if (complete == 0) {
        if (QTreeWidgetItem* item = findRow(ctrl_treeTasks, QString::number(task_id))) {
            item->setIcon(0, icon(QStringLiteral("empty.png")));
        }
    }
}

void main::refreshTask(std::int64_t task_id) {
    refreshTasks({task_id});
}

void main::receiveDatas(int timeout, int tries, int threads, const QString& code, int tipTime) {
    m_ctx.settings.Timeout = timeout;
    m_ctx.settings.TryTime = tries;
    m_ctx.settings.Thread = threads;
    m_ctx.settings.Code = code.toStdString();
    m_ctx.settings.TipTime = tipTime;
}

void main::onNewTask() {
    m_wizardOpen = true;
    m_startAfterWizard = 0;
    {
        captureTask wizard(m_ctx, this);
        wizard.exec();
    }
    m_wizardOpen = false;
    if (const std::int64_t id = std::exchange(m_startAfterWizard, 0)) {
        openTaskWindow(id);
    }
}

void main::onOpenTask() {
    QTreeWidgetItem* item = ctrl_treeTasks->currentItem();
    if (!item) {
        setStatus(QStringLiteral("请@2选择@2要查看的任务后再使用此命令"));
        return;
    }
    openTaskWindow(taskIdOf(item));
}

void main::onStartTasks(bool all, int mode) {
    QList<std::int64_t> ids;
    for (int i = 0; i < ctrl_treeTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ctrl_treeTasks->topLevelItem(i);
        if (all || item->isSelected()) {
            ids << taskIdOf(item);
        }
    }
    if (!ids.isEmpty()) {
        setStatus(runBatch(ids, mode));
    }
}

QString main::runBatch(const QList<std::int64_t>& ids, int mode) {
    // With hundreds of books a batch goes on past one that fails; the failed ones are listed at the end.
    TaskBatch batch;
    for (std::int64_t id : ids) {
        QTreeWidgetItem* item = findRow(ctrl_treeTasks, QString::number(id));
        if (!item || item->text(2) == item->text(3)) {
            continue;
        }
        const std::string name = item->text(1).toStdString();
        const TaskOutcome outcome = m_openTask(id, false, mode);
        noteRun(id, outcome);
        refreshTasks({id});
        batch.note(name, outcome);
    }
    return q(batch.summary());
}

void main::onRefreshSelected() {
    const auto rows = selectedRows(ctrl_treeTasks);
    if (!rows.isEmpty()) {
        refreshTasks({taskIdOf(rows.first())});
    }
}

void main::onOpenFolder() {
    QTreeWidgetItem* item = ctrl_treeTasks->currentItem();
    if (!item) {
        return;
    }
    if (auto task = loadTask(m_ctx.folder, taskIdOf(item))) {
        const QString folder = QString::fromStdString(task->save);
        const FolderOpening outcome = openFolderTelling(folder);
        if (outcome != FolderOpening::Opened) {
            setStatus(folderNotOpenedText(outcome, folder));
        }
    }
}

void main::onWebSites() {
    WebSiteManager manager(m_ctx, m_ctx.settings.TipTime, m_ctx.settings.Timeout, m_ctx.settings.TryTime,
                           this);
    manager.run();
}

void main::onCaptureLog() {
    captureLogManager history(m_ctx, m_ctx.settings.TipTime, this);
    history.run();
}

void main::onSetup() {
    systemSetup dialog(m_ctx, m_ctx.settings.TipTime, this);
    dialog.receiveSetups(m_ctx.settings.Timeout, m_ctx.settings.TryTime, m_ctx.settings.Thread,
                         QString::fromStdString(m_ctx.settings.Code));
    dialog.setReceiver([this](int timeout, int tries, int threads, const QString& code, int tip) {
        receiveDatas(timeout, tries, threads, code, tip);
    });
    dialog.run();
}

void main::onHelp() {
    readme help(m_ctx, 1, this);
    help.run();
}

void main::onAbout() {
    about window(m_ctx, this);
    window.run();
}

bool main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_treeTasks && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Delete:
                onDeleteTask();
                return true;
            case Qt::Key_Escape:
                ctrl_treeTasks->clearSelection();
                return true;
            case Qt::Key_Home:
                ctrl_treeTasks->scrollToTop();
                return true;
            case Qt::Key_End:
                ctrl_treeTasks->scrollToBottom();
                return true;
            case Qt::Key_F5:
                refreshTasks();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tomewick
