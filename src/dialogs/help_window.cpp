#include "dialogs/help_window.h"

#include "engine/file_utils.h"
#include "engine/html_tree.h"
#include "gui/fonts.h"
#include "gui/window_placement.h"

#include <QCheckBox>
#include <QColor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tomewick {

namespace {

constexpr int INT_WINDOW_WIDTH = 720;
// Stands in a help file for the folder the databases and downloads are in.
constexpr std::string_view STR_HELP_DATA_FOLDER = "[!data]";
constexpr int INT_WINDOW_HEIGHT = 520;

// "〖" and "〗" let a help file show angle brackets.
QString showBrackets(QString text) {
    text.replace(QStringLiteral("〖"), QStringLiteral("<"));
    text.replace(QStringLiteral("〗"), QStringLiteral(">"));
    return text;
}

}  // namespace

std::vector<HelpRun> parseHelpText(const std::string& utf8) {
    std::vector<HelpRun> runs;
    auto doc = HtmlDocument::parseFragment(utf8);
    if (!doc || !doc->root()) {
        return runs;
    }
    const HtmlNode root{doc, doc->root()};
    for (const HtmlNode& node : root.children()) {
        if (node.isComment()) {
            continue;
        }
        HelpRun run;
        run.text = showBrackets(QString::fromStdString(node.text()));
        if (node.isElement()) {
            run.element = true;
            run.family = QString::fromStdString(node.attribute("name").value_or("宋体"));
            const std::string size = node.attribute("size").value_or("12");
            bool ok = false;
            const int n = QString::fromStdString(size).trimmed().toInt(&ok);
            run.size = ok ? std::clamp(n, 4, 50) : 12;
            run.color = QString::fromStdString(node.attribute("color").value_or("black"));
            run.bold = !node.attribute("bold").value_or("").empty();
            run.valid = ok && QColor::isValidColorName(run.color);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

readme::readme(AppContext& ctx, int mode, QWidget* parent) : QDialog(parent), m_ctx(ctx), m_mode(mode) {
    initUI();
}

std::filesystem::path readme::filePath() const {
    return m_ctx.folder.helpDir() / (m_mode == 0 ? "readme.txt" : "help.txt");
}

void readme::initUI() {
    setWindowTitle(m_mode == 1 ? QStringLiteral("“Tomewick”说明") : QStringLiteral("“Tomewick帮助信息"));
    setWindowIcon(QIcon(QStringLiteral(":/tomewick/tomewick.ico")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    setMinimumSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    if (parentWidget()) {
        centreOnScreen(this, QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT));
    } else {
        move(500, 100);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ctrl_txtContent = new QTextEdit(this);
    ctrl_txtContent->setObjectName(QStringLiteral("ctrl_txtContent"));
    ctrl_txtContent->setReadOnly(true);
    ctrl_txtContent->setFont(programFont(QStringLiteral("宋体"), 11));
    ctrl_txtContent->setStyleSheet(QStringLiteral("QTextEdit{background:#FFFFEE;}"));
    ctrl_txtContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ctrl_txtContent->installEventFilter(this);
    layout->addWidget(ctrl_txtContent, 1);
    if (m_mode == 0) {
        auto* bottom = new QHBoxLayout;
        ctrl_chkNoMore = new QCheckBox(QStringLiteral("不再显示本窗口"), this);
        ctrl_chkNoMore->setObjectName(QStringLiteral("ctrl_chkNoMore"));
        ctrl_btnClose = new QPushButton(QStringLiteral("关闭"), this);
        ctrl_btnClose->setObjectName(QStringLiteral("ctrl_btnClose"));
        ctrl_btnClose->setFixedWidth(100);
        connect(ctrl_btnClose, &QPushButton::clicked, this, &QDialog::accept);
        bottom->addStretch(1);
        bottom->addWidget(ctrl_chkNoMore);
        bottom->addSpacing(20);
        bottom->addWidget(ctrl_btnClose);
        bottom->addStretch(1);
        layout->addLayout(bottom);
    }
}

bool readme::prepare() {
    const auto path = filePath();
    if (!std::filesystem::exists(path)) {
        if (m_mode == 1) {
            m_ctx.prompter->error(parentWidget(), QStringLiteral("帮助信息"),
                                  QStringLiteral("未能找到“%1”文件，无法打开帮助信息！")
                                      .arg(QString::fromStdString(path.string())));
        }
        return false;
    }
    loadContent();
    return true;
}

void readme::run() {
    if (prepare()) {
        exec();
    }
}

void readme::loadContent() {
    ctrl_txtContent->clear();
    auto text = getTextfileContent(filePath());
    if (!text) {
        return;
    }
    // The note says where this program keeps its data: beside it, or in the user's folder.
    const std::string dataFolder = m_ctx.folder.data.string();
    for (std::size_t at = text->find(STR_HELP_DATA_FOLDER); at != std::string::npos;
         at = text->find(STR_HELP_DATA_FOLDER, at + dataFolder.size())) {
        text->replace(at, STR_HELP_DATA_FOLDER.size(), dataFolder);
    }
    QTextCursor c(ctrl_txtContent->document());
    const QFont viewFont = ctrl_txtContent->font();
    for (const HelpRun& run : parseHelpText(*text)) {
        QTextCharFormat f;
        f.setFont(viewFont);
        if (run.element && run.valid) {
            f.setFont(programFont(run.family, run.size, run.bold));
            f.setForeground(QColor(run.color));
        }
        c.insertText(run.text, f);
    }
    ctrl_txtContent->moveCursor(QTextCursor::Start);
}

void readme::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        loadContent();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects, which closes through done()
}

bool readme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_txtContent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_F5) {
            loadContent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void readme::done(int result) {
    if (m_mode == 0 && ctrl_chkNoMore && ctrl_chkNoMore->isChecked()) {
        (void)turnStartNoteOff(m_ctx.folder);
    }
    QDialog::done(result);
}

}  // namespace tomewick
