#include "dialogs/about_window.h"

#include "engine/constants.h"
#include "gui/desktop.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/window_placement.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

namespace tomewick {

about::about(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    initUI();
}

void about::initUI() {
    setWindowTitle(QStringLiteral("关于..."));
    setWindowIcon(QIcon(QStringLiteral(":/tomewick/tomewick.ico")));
    setFixedSize(550, 350);
    setModal(true);
    placeBesideParent(this, QPoint(50, 20), QPoint(0, 0));

    auto* logo = new QLabel(this);
    logo->setGeometry(30, 10, 80, 80);
    logo->setPixmap(QPixmap(QStringLiteral(":/tomewick/logo.png")));

    auto* name = new QLabel(q(STR_APP_NAME), this);
    name->setFont(programFont(QStringLiteral("宋体"), 14, true));
    name->move(220, 18);
    name->adjustSize();

    auto* version = new QLabel(QStringLiteral("版本号：") + q(STR_APP_VERSION), this);
    version->setFont(programFont(QStringLiteral("宋体"), 11));
    version->setStyleSheet(QStringLiteral("color:#C000C0;"));
    version->move(245, 55);
    version->adjustSize();

    auto* date = new QLabel(q(STR_APP_DATE), this);
    date->setFont(programFont(QStringLiteral("宋体"), 9));
    date->move(420, 80);
    date->adjustSize();

    auto* group = new QGroupBox(QStringLiteral("支持作者"), this);
    group->setGeometry(14, 95, 520, 200);
    auto* qr = new QLabel(group);
    qr->setGeometry(2, 18, 140, 140);
    qr->setAlignment(Qt::AlignCenter);
    qr->setPixmap(QPixmap(QStringLiteral(":/tomewick/qrcode.png")));

    ctrl_txtNote = new QTextBrowser(group);

    ctrl_txtNote->setObjectName(QStringLiteral("ctrl_txtNote"));
    ctrl_txtNote->setGeometry(142, 18, 366, 170);
    ctrl_txtNote->setFont(programFont(QStringLiteral("宋体"), 9));
    ctrl_txtNote->setStyleSheet(QStringLiteral("QTextBrowser{background:#FFFFEE;}"));
    ctrl_txtNote->setOpenLinks(false);
    ctrl_txtNote->setOpenExternalLinks(false);
    connect(ctrl_txtNote, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { openAddress(url.toString()); });

    QTextCursor c(ctrl_txtNote->document());
    QTextCharFormat plain;
    QTextCharFormat red;
    red.setForeground(Qt::red);
    c.insertText(QStringLiteral("    软件说明。\n\n"), plain);
    c.insertText(
        QStringLiteral("    如觉得本软件对您有帮助，可微信扫左侧二维码捐赠，捐赠为自愿行为，不强求！\n\n"),
        plain);
    c.insertText(QStringLiteral("    本软件为免费软件，捐赠以否均不影响正常使用！捐赠目的"), plain);
    c.insertText(QStringLiteral("仅为了给家人证明爱好编程不是坏毛病，一样能获得回报"), red);
    c.insertText(QStringLiteral("！^_^\n\n"), plain);
    c.insertText(QStringLiteral("    作者还写有一些整理文本与电子书的小工具，都可在下方的下载页面找到；"
                                "本软件的最新版本也请从下方链接下载。\n\n"),
                 plain);
    c.insertText(QStringLiteral("    下载地址："), plain);
    QTextCharFormat link;
    link.setForeground(Qt::blue);
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setAnchorHref(QString::fromLatin1(STR_DOWNLOAD_PAGE));
    c.insertText(QString::fromLatin1(STR_DOWNLOAD_PAGE), link);
    c.insertText(QStringLiteral(" 密码:") + QString::fromLatin1(STR_DOWNLOAD_CODE) + QStringLiteral("\n"),
                 plain);

    ctrl_txtNote->moveCursor(QTextCursor::Start);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setFont(programFont(QStringLiteral("宋体"), 9));
    close->setGeometry(230, 305, 77, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    close->setFocus();
}

}  // namespace tomewick
