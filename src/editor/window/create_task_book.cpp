// The editor's book information: author, category, cover address and description as the contents
// page gave them, for the user to correct before the task is stored.

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "editor/window/create_task.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/tooltip.h"

namespace tomewick {

QWidget* createTask::initBookInfo(QWidget* parent) {
    auto tip = [this] { return m_ctx.settings.TipTime; };
    auto* box = new QGroupBox(QStringLiteral("书籍资料"), parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setVerticalSpacing(2);
    auto line = [&](QLineEdit*& member, const char* name) {
        member = new QLineEdit(box);
        member->setObjectName(QString::fromLatin1(name));
        return member;
    };
    grid->addWidget(new QLabel(QStringLiteral("作者"), box), 0, 0);
    grid->addWidget(line(ctrl_entAuthor, "ctrl_entAuthor"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("类别"), box), 0, 2);
    grid->addWidget(line(ctrl_entCategory, "ctrl_entCategory"), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("封面"), box), 0, 4);
    grid->addWidget(line(ctrl_entCover, "ctrl_entCover"), 0, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 4);
    ctrl_txtDescription = new QPlainTextEdit(box);
    ctrl_txtDescription->setObjectName(QStringLiteral("ctrl_txtDescription"));
    ctrl_txtDescription->setFont(programFont(QStringLiteral("宋体"), 9));
    ctrl_txtDescription->setFixedHeight(2 * ctrl_txtDescription->fontMetrics().lineSpacing() + 10);
    grid->addWidget(new QLabel(QStringLiteral("简介"), box), 1, 0);
    grid->addWidget(ctrl_txtDescription, 1, 1, 1, 5);
    createToolTip(ctrl_entAuthor,
                  QStringLiteral("书籍的@1作者@1，取自目录页的 og:novel:author 或作者规则\n"
                                 "写入 epub 的作者信息和合并文本的开头"),
                  tip);
    createToolTip(ctrl_entCover,
                  QStringLiteral("@1封面图片@1的网址，取自目录页的 og:image 或封面规则\n"
                                 "下载时一并获取，作为 epub 的封面"),
                  tip);
    createToolTip(ctrl_txtDescription, QStringLiteral("书籍@1简介@1，写入 epub 的描述信息和合并文本的开头"),
                  tip);
    return box;
}

void createTask::fillBookInfo(const BookInfo& info) {
    ctrl_entAuthor->setText(q(info.author));
    ctrl_entCategory->setText(q(info.category));
    ctrl_entCover->setText(q(info.cover));
    ctrl_txtDescription->setPlainText(q(info.description));
}

BookInfo createTask::bookInfo() const {
    BookInfo info;
    info.author = ctrl_entAuthor->text().trimmed().toStdString();
    info.category = ctrl_entCategory->text().trimmed().toStdString();
    info.cover = ctrl_entCover->text().trimmed().toStdString();
    info.description = ctrl_txtDescription->toPlainText().trimmed().toStdString();
    return info;
}

}  // namespace tomewick
