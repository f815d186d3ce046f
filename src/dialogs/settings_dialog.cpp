#include "dialogs/settings_dialog.h"

#include "engine/constants.h"
#include "engine/ebook_formats.h"
#include "engine/request_profile.h"
#include "gui/epub_templates.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace tomewick {

RangeSpinBox::RangeSpinBox(int min, int max, QWidget* parent) : QSpinBox(parent), m_min(min), m_max(max) {
    // Typed values outside the range are accepted here and clamped on confirmation.
    setRange(-99999, 99999);
    setSingleStep(1);
}

void RangeSpinBox::stepBy(int steps) {
    setValue(std::clamp(value() + steps, m_min, m_max));
    emit stepped();
}

int RangeSpinBox::clamped() const {
    return std::clamp(value(), m_min, m_max);
}

systemSetup::systemSetup(AppContext& ctx, int tipTime, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), int_tipTime(tipTime) {
    initUI();
}

void systemSetup::createToolTip(QWidget* widget, const QString& text) {
    tomewick::createToolTip(widget, text, [this] { return int_tipTime; });
}

void systemSetup::initUI() {
    setWindowTitle(QStringLiteral("系统设置窗口"));
    setWindowIcon(loadIcon(m_ctx.folder.imagesDir(), QStringLiteral("setup.ico")));
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOverParent(this, QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT), QPoint(250, 100));

    setFont(programFont(QStringLiteral("宋体"), 9));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(4);
    initCodeAndPathRows(layout);
    initDownloadRows(layout);
    initOutputRow(layout);
    initPoliteRows(layout);
    QGroupBox* saveModels = initSaveModelGroup(layout);
    initButtons(layout);
    initToolTips(saveModels);
    initTabOrder();
}

QHBoxLayout* systemSetup::addRow(QVBoxLayout* layout) {
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    layout->addLayout(h);
    return h;
}

RangeSpinBox* systemSetup::makeSpin(int min, int max, int chars) {
    auto* s = new RangeSpinBox(min, max, this);
    s->setFixedWidth(26 + chars * 8);
    connect(s, &RangeSpinBox::stepped, this, [this] { m_isOK = false; });
    return s;
}

// Tooltip time and encoding; the save folder.
void systemSetup::initCodeAndPathRows(QVBoxLayout* layout) {
    auto* r1 = addRow(layout);
    r1->addWidget(new QLabel(QStringLiteral("工具提示显示时间"), this));
    ctrl_spbTipTime = makeSpin(0, 100, 4);
    ctrl_spbTipTime->setObjectName(QStringLiteral("ctrl_spbTipTime"));
    r1->addWidget(ctrl_spbTipTime);
    r1->addSpacing(4);
    r1->addWidget(new QLabel(QStringLiteral("目录页编码"), this));
    ctrl_cmbCode = new QComboBox(this);
    ctrl_cmbCode->setObjectName(QStringLiteral("ctrl_cmbCode"));
    for (auto code : STRS_OUTPUT_CODE) {
        ctrl_cmbCode->addItem(q(code));
    }
    ctrl_cmbCode->setFixedWidth(84);
    connect(ctrl_cmbCode, &QComboBox::activated, this, [this] { m_isOK = false; });
    r1->addWidget(ctrl_cmbCode);
    r1->addStretch(1);

    auto* r2 = addRow(layout);
    r2->addWidget(new QLabel(QStringLiteral("保存位置"), this));
    ctrl_txtSavePath = new QLineEdit(this);
    ctrl_txtSavePath->setObjectName(QStringLiteral("ctrl_txtSavePath"));
    ctrl_txtSavePath->setMinimumWidth(190);
    ctrl_txtSavePath->installEventFilter(this);
    r2->addWidget(ctrl_txtSavePath, 1);
    ctrl_btnBrowse = new QPushButton(QStringLiteral("浏览"), this);
    ctrl_btnBrowse->setObjectName(QStringLiteral("ctrl_btnBrowse"));
    ctrl_btnBrowse->setFont(programFont(QStringLiteral("宋体"), 10));
    ctrl_btnBrowse->setFixedWidth(48);
    // Otherwise it becomes the dialog's default button and Enter in any field opens the chooser.
    ctrl_btnBrowse->setAutoDefault(false);
    connect(ctrl_btnBrowse, &QPushButton::clicked, this, &systemSetup::onBrowse);
    r2->addWidget(ctrl_btnBrowse);
    r2->addStretch(1);
}

// Retries and threads; time-out and tries.
void systemSetup::initDownloadRows(QVBoxLayout* layout) {
    auto* r3 = addRow(layout);
    r3->addWidget(new QLabel(QStringLiteral("自动下载重试次数"), this));
    ctrl_spbAutoTry = makeSpin(1, 99, 3);
    ctrl_spbAutoTry->setObjectName(QStringLiteral("ctrl_spbAutoTry"));
    r3->addWidget(ctrl_spbAutoTry);
    r3->addSpacing(8);
    r3->addWidget(new QLabel(QStringLiteral("线程数（多线程）"), this));
    ctrl_spbThread = makeSpin(1, 64, 3);
    ctrl_spbThread->setObjectName(QStringLiteral("ctrl_spbThread"));
    r3->addWidget(ctrl_spbThread);
    r3->addStretch(1);

    auto* r4 = addRow(layout);
    r4->addWidget(new QLabel(QStringLiteral("链接访问超时时间"), this));
    ctrl_spbTimeout = makeSpin(1, 30, 3);
    ctrl_spbTimeout->setObjectName(QStringLiteral("ctrl_spbTimeout"));
    r4->addWidget(ctrl_spbTimeout);
    r4->addSpacing(8);
    r4->addWidget(new QLabel(QStringLiteral("访问链接尝试次数"), this));
    ctrl_spbTryTime = makeSpin(1, 5, 3);
    ctrl_spbTryTime->setObjectName(QStringLiteral("ctrl_spbTryTime"));
    r4->addWidget(ctrl_spbTryTime);
    r4->addStretch(1);
}

// The output text's conversion and the EPUB version.
void systemSetup::initOutputRow(QVBoxLayout* layout) {
    auto* r5 = addRow(layout);
    r5->addWidget(new QLabel(QStringLiteral("输出文字"), this));
    ctrl_cmbTextConvert = new QComboBox(this);
    ctrl_cmbTextConvert->setObjectName(QStringLiteral("ctrl_cmbTextConvert"));
    for (const char* text : {"不转换", "繁体转简体", "简体转繁体"}) {
        ctrl_cmbTextConvert->addItem(QString::fromUtf8(text));
    }
    ctrl_cmbTextConvert->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(ctrl_cmbTextConvert, &QComboBox::activated, this, [this] { m_isOK = false; });
    r5->addWidget(ctrl_cmbTextConvert);
    ctrl_chkEpub2 = new QCheckBox(QStringLiteral("电子书用 EPUB 2 格式"), this);
    ctrl_chkEpub2->setObjectName(QStringLiteral("ctrl_chkEpub2"));
    connect(ctrl_chkEpub2, &QCheckBox::toggled, this, [this] { m_isOK = false; });
    r5->addWidget(ctrl_chkEpub2);
    r5->addStretch(1);
    auto* r6 = addRow(layout);
    ctrl_chkIllustrations = new QCheckBox(QStringLiteral("下载章节中的插图"), this);
    ctrl_chkIllustrations->setObjectName(QStringLiteral("ctrl_chkIllustrations"));
    connect(ctrl_chkIllustrations, &QCheckBox::toggled, this, [this] { m_isOK = false; });
    r6->addWidget(ctrl_chkIllustrations);
    r6->addStretch(1);
    // Made from the EPUB by Calibre; without it the choice says what to install.
    const bool calibre = findEbookConvert().has_value();
    r6->addWidget(new QLabel(QStringLiteral("另存"), this));
    ctrl_cmbEbookFormat = new QComboBox(this);
    ctrl_cmbEbookFormat->setObjectName(QStringLiteral("ctrl_cmbEbookFormat"));
    ctrl_cmbEbookFormat->addItem(QStringLiteral("不另存"));
    for (std::string_view format : STRS_EBOOK_FORMATS) {
        ctrl_cmbEbookFormat->addItem(
            QString::fromLatin1(format.data(), static_cast<int>(format.size())).toUpper() +
            (calibre ? QString() : QStringLiteral("（需安装 calibre）")));
    }
    ctrl_cmbEbookFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(ctrl_cmbEbookFormat, &QComboBox::activated, this, [this] { m_isOK = false; });
    r6->addWidget(ctrl_cmbEbookFormat);
}

// Polite capture and the block page signatures it looks for.
void systemSetup::initPoliteRows(QVBoxLayout* layout) {
    auto* r7 = addRow(layout);
    ctrl_chkPolite = new QCheckBox(QStringLiteral("按网站节奏下载并检查章节"), this);
    ctrl_chkPolite->setObjectName(QStringLiteral("ctrl_chkPolite"));
    connect(ctrl_chkPolite, &QCheckBox::toggled, this, [this](bool on) {
        m_isOK = false;
        ctrl_txtBlockSignatures->setEnabled(on);
    });
    r7->addWidget(ctrl_chkPolite);
    r7->addStretch(1);
    auto* r8 = addRow(layout);
    r8->addWidget(new QLabel(QStringLiteral("封锁页面特征\n（每行一个）"), this));
    ctrl_txtBlockSignatures = new QPlainTextEdit(this);
    ctrl_txtBlockSignatures->setObjectName(QStringLiteral("ctrl_txtBlockSignatures"));
    ctrl_txtBlockSignatures->setFixedSize(220, 58);
    ctrl_txtBlockSignatures->setTabChangesFocus(true);
    connect(ctrl_txtBlockSignatures, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) {
            m_isOK = false;
        }
    });
    r8->addWidget(ctrl_txtBlockSignatures);
    r8->addStretch(1);
    auto* r9 = addRow(layout);
    r9->addWidget(new QLabel(QStringLiteral("代理"), this));
    ctrl_entProxy = new QLineEdit(this);
    ctrl_entProxy->setObjectName(QStringLiteral("ctrl_entProxy"));
    ctrl_entProxy->setFixedWidth(170);
    ctrl_entProxy->setPlaceholderText(QStringLiteral("空为不用，如 socks5://127.0.0.1:1080"));
    connect(ctrl_entProxy, &QLineEdit::textEdited, this, [this] { m_isOK = false; });
    r9->addWidget(ctrl_entProxy);
    ctrl_btnCookies = new QPushButton(QStringLiteral("导入Cookie"), this);
    ctrl_btnCookies->setObjectName(QStringLiteral("ctrl_btnCookies"));
    ctrl_btnCookies->setAutoDefault(false);
    connect(ctrl_btnCookies, &QPushButton::clicked, this, &systemSetup::onImportCookies);
    r9->addWidget(ctrl_btnCookies);
    r9->addStretch(1);
}

QGroupBox* systemSetup::initSaveModelGroup(QVBoxLayout* layout) {
    auto* group = new QGroupBox(QStringLiteral("章节保存方式"), this);
    auto* g = new QVBoxLayout(group);
    g->setContentsMargins(8, 2, 8, 2);
    g->setSpacing(0);
    ctrl_grpSaveModel = new QButtonGroup(this);
    ctrl_grpSaveModel->setObjectName(QStringLiteral("ctrl_grpSaveModel"));
    for (int i = 0; i < static_cast<int>(STRS_SAVE_MODEL.size()); ++i) {
        auto* radio = new QRadioButton(q(STRS_SAVE_MODEL[static_cast<size_t>(i)]), group);
        ctrl_grpSaveModel->addButton(radio, i);
        g->addWidget(radio);
    }
    connect(ctrl_grpSaveModel, &QButtonGroup::idClicked, this, &systemSetup::onSaveModel);
    layout->addWidget(group);
    return group;
}

void systemSetup::initButtons(QVBoxLayout* layout) {
    auto* r6 = addRow(layout);
    ctrl_btnOk = new QPushButton(QStringLiteral("确定"), this);
    ctrl_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    ctrl_btnOk->setFixedWidth(80);
    ctrl_btnCancel->setFixedWidth(80);
    ctrl_btnOk->setAutoDefault(false);
    ctrl_btnCancel->setAutoDefault(false);
    // Tests find each control by its member name.
    ctrl_btnOk->setObjectName(QStringLiteral("ctrl_btnOk"));
    ctrl_btnCancel->setObjectName(QStringLiteral("ctrl_btnCancel"));
    connect(ctrl_btnOk, &QPushButton::clicked, this, &systemSetup::onConfirm);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &systemSetup::reject);
    r6->addWidget(ctrl_btnOk);
    r6->addSpacing(20);
    r6->addWidget(ctrl_btnCancel);
    r6->addStretch(1);
}

void systemSetup::initToolTips(QGroupBox* saveModels) {
    createToolTip(ctrl_spbTipTime, QStringLiteral("设定本提示框的显示时间\n @10@1 表示不显示提示信息"));
    createToolTip(ctrl_cmbCode, QStringLiteral("设置保存小说文件的@1默认编码@1\n生成任务时还可改变编码"));
    createToolTip(ctrl_cmbTextConvert,
                  QStringLiteral("合并文本、压缩包与电子书中的@1简繁转换@1\n章节文件保持下载时的原样"));
    createToolTip(ctrl_chkEpub2, QStringLiteral("默认生成带目录页的@1EPUB 3@1电子书\n"
                                                "只认 EPUB 2 的旧阅读器请勾选此项"));
    createToolTip(ctrl_chkIllustrations,
                  QStringLiteral("章节正文中的@1插图@1随章节下载到保存目录的 images 文件夹\n"
                                 "电子书中显示在原处，文本中写作“[插图：文件名]”"));
    createToolTip(
        ctrl_cmbEbookFormat,
        QStringLiteral("电子书生成后另存为@1AZW3、MOBI、PDF@1或@1DOCX@1（由 EPUB 经 Calibre 转换）\n"
                       "未安装时请安装软件包 @2calibre@2（sudo apt install calibre）"));
    createToolTip(ctrl_chkPolite,
                  QStringLiteral("网站要求暂停或显示@1访问太频繁@1时自动放慢并记住该网站的节奏\n"
                                 "拒收封锁页、重复与过短的章节，生成输出前检查全书"));
    createToolTip(ctrl_txtBlockSignatures, QStringLiteral("章节文字含有这些文字时视为@1封锁页面@1，稍后重试\n"
                                                          "已内置：访问太频繁、请稍后再试、验证码"));
    createToolTip(ctrl_entProxy,
                  QStringLiteral("读取页面经过的@1代理@1：http://、https://、socks5:// 或 socks5h://\n"
                                 "预设网站的请求设置可另指定代理"));
    createToolTip(ctrl_txtSavePath, QStringLiteral("设置保存小说的@1默认位置@1\n生成任务时还可修改路径"));
    createToolTip(
        ctrl_spbAutoTry,
        QStringLiteral("任务下载时@1自动重试次数@1\n下载出错时暂跳过到下一章，下载完所有后再重试出错章节\n"
                       "重试次数达到本设定值后，任务暂停转到下一任务"));
    createToolTip(
        ctrl_spbThread,
        QStringLiteral(
            "设置多线程下载时的@1线程数量@1\n设置太多可能会被服务器视为爬虫被屏蔽\n建设设置在 10 以内"));
    createToolTip(ctrl_spbTimeout, QStringLiteral("设定访问链接时的@1超时时间@1\n不建议修改"));
    createToolTip(ctrl_spbTryTime, QStringLiteral("设定访问链接失败时的@1重试次数@1\n不建议修改"));
    createToolTip(saveModels, QStringLiteral("设置下载任务的@1默认输出模式@1\n生成任务时还可修改输出结果"));
}

void systemSetup::initTabOrder() {
    setTabOrder(ctrl_spbTipTime, ctrl_cmbCode);
    setTabOrder(ctrl_cmbCode, ctrl_txtSavePath);
    setTabOrder(ctrl_txtSavePath, ctrl_btnBrowse);
    setTabOrder(ctrl_btnBrowse, ctrl_spbAutoTry);
    setTabOrder(ctrl_spbAutoTry, ctrl_spbThread);
    setTabOrder(ctrl_spbThread, ctrl_spbTimeout);
    setTabOrder(ctrl_spbTimeout, ctrl_spbTryTime);
    setTabOrder(ctrl_spbTryTime, ctrl_cmbTextConvert);
    setTabOrder(ctrl_cmbTextConvert, ctrl_chkEpub2);
    setTabOrder(ctrl_chkEpub2, ctrl_chkIllustrations);
    setTabOrder(ctrl_chkIllustrations, ctrl_cmbEbookFormat);
    setTabOrder(ctrl_cmbEbookFormat, ctrl_chkPolite);
    setTabOrder(ctrl_chkPolite, ctrl_txtBlockSignatures);
    setTabOrder(ctrl_txtBlockSignatures, ctrl_entProxy);
    setTabOrder(ctrl_entProxy, ctrl_grpSaveModel->button(0));
    setTabOrder(ctrl_grpSaveModel->button(0), ctrl_btnOk);
    setTabOrder(ctrl_btnOk, ctrl_btnCancel);
}

void systemSetup::receiveSetups(int timeout, int tries, int threads, const QString& code) {
    int_timeout = timeout;
    int_tryTime = tries;
    int_thread = threads;
    str_code = code;
}

void systemSetup::loadValues() {
    createSetupTable(m_ctx.folder);
    const std::string defaultPath = m_ctx.folder.downloadDir().string();
    const std::string savePath = getDatabSetup(m_ctx.folder, "SavePath", nullptr, defaultPath);
    const Settings stored = loadSettings(m_ctx.folder);
    ctrl_txtSavePath->setText(QString::fromStdString(savePath.empty() ? defaultPath : savePath));
    if (QAbstractButton* b = ctrl_grpSaveModel->button(stored.SaveModel)) {
        b->setChecked(true);
    } else {
        ctrl_grpSaveModel->button(0)->setChecked(true);
    }
    ctrl_spbAutoTry->setValue(stored.AutoTry);
    ctrl_cmbTextConvert->setCurrentIndex(stored.TextConvert);
    m_loading = true;
    ctrl_chkEpub2->setChecked(stored.EpubVersion == 2);
    ctrl_chkIllustrations->setChecked(stored.Illustrations != 0);
    ctrl_cmbEbookFormat->setCurrentIndex(stored.EbookFormat);
    ctrl_chkPolite->setChecked(stored.PoliteCapture != 0);
    ctrl_txtBlockSignatures->setEnabled(stored.PoliteCapture != 0);
    ctrl_txtBlockSignatures->setPlainText(QString::fromStdString(stored.BlockSignatures));
    ctrl_entProxy->setText(QString::fromStdString(stored.Proxy));
    m_loading = false;
    ctrl_spbTimeout->setValue(int_timeout);
    ctrl_spbTryTime->setValue(int_tryTime);
    ctrl_spbThread->setValue(int_thread);
    ctrl_spbTipTime->setValue(int_tipTime);
    const int index = ctrl_cmbCode->findText(str_code, Qt::MatchFixedString);
    ctrl_cmbCode->setCurrentIndex(index >= 0 ? index : 0);
    m_isOK = true;
}

int systemSetup::run() {
    loadValues();
    return exec();
}

bool systemSetup::checkSavePath() {
    const QString path = ctrl_txtSavePath->text();
    std::error_code ec;
    if (!path.isEmpty() && std::filesystem::is_directory(path.toStdString(), ec)) {
        return true;
    }
    m_checking = true;
    m_ctx.prompter->error(this, QStringLiteral("保存路径不正确"),
                          QStringLiteral("输入的路不正确，请重新指定！"));
    m_checking = false;
    onBrowse();
    return false;
}

void systemSetup::onBrowse() {
    const QString current = ctrl_txtSavePath->text();
    std::error_code ec;
    const QString start = (!current.isEmpty() && std::filesystem::is_directory(current.toStdString(), ec))
                              ? current
                              : QString::fromStdString(m_ctx.folder.downloadDir().string());
    m_checking = true;
    const QString chosen = m_ctx.prompter->existingDirectory(this, QStringLiteral("指定存放位置"), start);
    m_checking = false;
    if (!chosen.trimmed().isEmpty()) {
        ctrl_txtSavePath->setText(chosen);
        m_isOK = false;
    }
}

void systemSetup::onSaveModel(int model) {
    m_isOK = false;
    if (model != 6 && model != 7) {
        return;
    }
    if (!epubTemplatesPresent(m_ctx.prompter, this, m_ctx.folder.resources)) {
        ctrl_grpSaveModel->button(0)->setChecked(true);
    }
}

void systemSetup::onImportCookies() {
    m_checking = true;
    const QString file =
        m_ctx.prompter->openFileName(this, QStringLiteral("选择浏览器导出的 cookies.txt"), QString(),
                                     QStringLiteral("Cookie 文件 (*.txt);;所有文件 (*)"));
    if (file.trimmed().isEmpty()) {
        m_checking = false;
        return;
    }
    auto count = importCookies(m_ctx.folder, CookieOwner::all(), file.toStdString());
    if (count) {
        m_ctx.prompter->information(this, QStringLiteral("导入 Cookie"),
                                    QStringLiteral("已导入%1个 Cookie，读取相应网站的页面时发送。\n"
                                                   "Cookie 保存在程序文件夹中，只有本用户可读。")
                                        .arg(*count));
    } else {
        m_ctx.prompter->error(this, QStringLiteral("导入 Cookie"), QString::fromStdString(count.error()));
    }
    m_checking = false;
}

void systemSetup::onConfirm() {
    for (auto* s : {ctrl_spbTipTime, ctrl_spbAutoTry, ctrl_spbThread, ctrl_spbTimeout, ctrl_spbTryTime}) {
        s->setValue(s->clamped());
    }
    if (!checkSavePath()) {
        return;
    }
    const std::string proxy = ctrl_entProxy->text().trimmed().toStdString();
    if (Status fits = checkProxy(proxy); !fits) {
        m_ctx.prompter->error(this, QStringLiteral("代理地址不正确"), QString::fromStdString(fits.error()));
        ctrl_entProxy->setFocus();
        return;
    }
    m_isOK = true;
    Settings s = m_ctx.settings;
    s.Timeout = ctrl_spbTimeout->value();
    s.TryTime = ctrl_spbTryTime->value();
    s.Thread = ctrl_spbThread->value();
    s.Code = ctrl_cmbCode->currentText().toStdString();
    s.TipTime = ctrl_spbTipTime->value();
    s.SavePath = ctrl_txtSavePath->text().toStdString();
    s.SaveModel = std::max(0, ctrl_grpSaveModel->checkedId());
    s.AutoTry = ctrl_spbAutoTry->value();
    s.TextConvert = ctrl_cmbTextConvert->currentIndex();
    s.PoliteCapture = ctrl_chkPolite->isChecked() ? 1 : 0;
    s.EpubVersion = ctrl_chkEpub2->isChecked() ? 2 : 3;
    s.Illustrations = ctrl_chkIllustrations->isChecked() ? 1 : 0;
    s.EbookFormat = ctrl_cmbEbookFormat->currentIndex();
    s.BlockSignatures = ctrl_txtBlockSignatures->toPlainText().toStdString();
    s.Proxy = proxy;
    saveSettings(m_ctx.folder, s);
    // The stored defaults of new tasks; the five the main window holds come back through the receiver.
    m_ctx.settings.SavePath = s.SavePath;
    m_ctx.settings.SaveModel = s.SaveModel;
    m_ctx.settings.AutoTry = s.AutoTry;
    m_ctx.settings.TextConvert = s.TextConvert;
    m_ctx.settings.PoliteCapture = s.PoliteCapture;
    m_ctx.settings.EpubVersion = s.EpubVersion;
    m_ctx.settings.Illustrations = s.Illustrations;
    m_ctx.settings.EbookFormat = s.EbookFormat;
    m_ctx.settings.BlockSignatures = s.BlockSignatures;
    m_ctx.settings.Proxy = s.Proxy;
    if (m_receiver) {
        m_receiver(s.Timeout, s.TryTime, s.Thread, QString::fromStdString(s.Code), s.TipTime);
    }
    accept();
}

void systemSetup::reject() {
    // "取消", Escape and the window frame all end here.
    if (!m_isOK) {
        const Answer a = m_ctx.prompter->question(this, QStringLiteral("放弃改动"),
                                                  QStringLiteral("是否确定放弃本次改动关闭窗口？"), true);
        if (a != Answer::Yes) {
            return;
        }
        m_isOK = true;
    }
    QDialog::reject();
}

bool systemSetup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_txtSavePath && event->type() == QEvent::FocusOut && !m_checking) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves for another window (a box, the chooser) is not the user leaving the entry.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            m_isOK = false;
            checkSavePath();
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tomewick
