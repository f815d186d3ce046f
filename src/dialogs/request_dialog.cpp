#include "dialogs/request_dialog.h"

#include "engine/browser_process.h"
#include "gui/prompter.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tomewick {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

requestSettings::requestSettings(AppContext& ctx, const RequestProfile& profile, const QString& site,
                                 QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_profile(profile) {
    initUI(site);
    ctrl_entUserAgent->setText(q(profile.userAgent));
    ctrl_cbbReferer->setCurrentText(q(profile.referer));
    ctrl_txtHeaders->setPlainText(q(headerLines(profile.headers)));
    ctrl_entProxy->setText(q(profile.proxy));
    ctrl_cbbRender->setCurrentIndex(std::clamp(profile.render, 0, 3));
}

void requestSettings::initUI(const QString& site) {
    setObjectName(QStringLiteral("requestSettings"));
    setWindowTitle(site.isEmpty() ? QString::fromUtf8(STR_REQUEST_SETTINGS)
                                  : QString::fromUtf8(STR_REQUEST_SETTINGS) + QStringLiteral(" - ") + site);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ctrl_entUserAgent = new QLineEdit(this);
    ctrl_entUserAgent->setObjectName(QStringLiteral("ctrl_entUserAgent"));
    ctrl_entUserAgent->setPlaceholderText(QStringLiteral("空为程序自己的浏览器标识"));
    form->addRow(QStringLiteral("浏览器标识"), ctrl_entUserAgent);
    ctrl_cbbReferer = new QComboBox(this);
    ctrl_cbbReferer->setObjectName(QStringLiteral("ctrl_cbbReferer"));
    ctrl_cbbReferer->setEditable(true);
    ctrl_cbbReferer->addItems({QString(), QString::fromUtf8(STR_REFERER_CONTENTS.data(),
                                                            static_cast<int>(STR_REFERER_CONTENTS.size()))});
    form->addRow(QStringLiteral("来源页（Referer）"), ctrl_cbbReferer);
    ctrl_txtHeaders = new QPlainTextEdit(this);
    ctrl_txtHeaders->setObjectName(QStringLiteral("ctrl_txtHeaders"));
    ctrl_txtHeaders->setTabChangesFocus(true);
    ctrl_txtHeaders->setPlaceholderText(QStringLiteral("每行一个“名称: 值”，如 Accept-Language: zh-CN"));
    ctrl_txtHeaders->setFixedHeight(80);
    form->addRow(QStringLiteral("其他请求头"), ctrl_txtHeaders);
    ctrl_entProxy = new QLineEdit(this);
    ctrl_entProxy->setObjectName(QStringLiteral("ctrl_entProxy"));
    ctrl_entProxy->setPlaceholderText(QStringLiteral("空为设置中的代理"));
    form->addRow(QStringLiteral("代理"), ctrl_entProxy);
    ctrl_cbbRender = new QComboBox(this);
    ctrl_cbbRender->setObjectName(QStringLiteral("ctrl_cbbRender"));
    for (std::string_view mode : STRS_RENDER_MODES) {
        ctrl_cbbRender->addItem(QString::fromUtf8(mode.data(), static_cast<int>(mode.size())));
    }
    form->addRow(QStringLiteral("浏览器渲染"), ctrl_cbbRender);
    layout->addLayout(form);

    auto* note =
        new QLabel(QStringLiteral("Cookie 不写在请求头中：浏览器导出的 cookies.txt 文件可在预设网站管理中右键"
                                  "“导入 Cookie”（该网站），或在设置中“导入Cookie”（所有网站）。"),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ctrl_btnOk = new QPushButton(QStringLiteral("确定"), this);
    ctrl_btnOk->setObjectName(QStringLiteral("ctrl_btnOk"));
    ctrl_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    ctrl_btnCancel->setObjectName(QStringLiteral("ctrl_btnCancel"));
    ctrl_btnOk->setAutoDefault(false);
    ctrl_btnCancel->setAutoDefault(false);
    buttons->addWidget(ctrl_btnOk);
    buttons->addWidget(ctrl_btnCancel);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());

    connect(ctrl_btnOk, &QPushButton::clicked, this, &requestSettings::onConfirm);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    createToolTip(ctrl_cbbRender,
                  QStringLiteral("正文由网页脚本生成时，在@1无界面 Chromium@1中载入页面，\n"
                                 "等脚本写好正文（网络空闲，最多再等5秒）后再按规则读取"),
                  [this] { return m_ctx.settings.TipTime; });
    createToolTip(ctrl_cbbReferer,
                  QStringLiteral("@1目录页@1：每个章节请求都以本书的目录页为来源页，\n"
                                 "如同读者从目录点进章节；也可填写一个网址"),
                  [this] { return m_ctx.settings.TipTime; });
}

void requestSettings::onConfirm() {
    RequestProfile p;
    p.userAgent = ctrl_entUserAgent->text().trimmed().toStdString();
    p.referer = ctrl_cbbReferer->currentText().trimmed().toStdString();
    p.proxy = ctrl_entProxy->text().trimmed().toStdString();
    auto headers = parseHeaderLines(ctrl_txtHeaders->toPlainText().toStdString());
    Status fits = checkHeaderValue(p.userAgent);
    if (fits) {
        fits = checkHeaderValue(p.referer);
    }
    if (fits && !headers) {
        fits = Status::failure(headers.error());
    }
    if (fits) {
        fits = checkProxy(p.proxy);
    }
    if (!fits) {
        m_ctx.prompter->error(this, QStringLiteral("请求设置不正确"), q(fits.error()));
        return;
    }
    p.render = ctrl_cbbRender->currentIndex();
    if (p.render != RENDER_NONE && !browserInstalled()) {
        // Kept all the same: the pages say the same when they are read.
        m_ctx.prompter->warning(this, QString::fromUtf8(STR_REQUEST_SETTINGS), q(browserMissingText()));
    }
    p.headers = std::move(*headers);
    m_profile = std::move(p);
    accept();
}

}  // namespace tomewick
