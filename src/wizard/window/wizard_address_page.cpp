#include "wizard/window/wizard_address_page.h"

#include "gui/app_context.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "storage/preset_store.h"
#include "wizard/search_engines.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tomewick {

using namespace wizard_texts;

WizardAddressPage::WizardAddressPage(WizardHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    const auto images = m_host.context().folder.imagesDir();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* entry = makeGroup(this, QStringLiteral("入口网址设置（必填）"), QStringLiteral("red"));
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->addWidget(makeLabel(entry, QStringLiteral("目录页链接")));
    ctrl_entryUrl = new QLineEdit(entry);
    ctrl_entryUrl->setObjectName(QStringLiteral("ctrl_entryUrl"));
    entryRow->addWidget(ctrl_entryUrl, 1);
    ctrl_btnQuery = new QPushButton(loadIcon(images, "sreach.png"), QStringLiteral(" 查询"), entry);
    ctrl_btnQuery->setObjectName(QStringLiteral("ctrl_btnQuery"));
    ctrl_btnQuery->setStyleSheet(QStringLiteral("QPushButton:enabled { color: red; }"));
    ctrl_btnQuery->setAutoDefault(false);
    entryRow->addWidget(ctrl_btnQuery);
    layout->addWidget(entry);

    auto* search = makeGroup(this, QStringLiteral("小说搜索辅助工具（选用）"), QStringLiteral("green"));
    auto* searchRows = new QVBoxLayout(search);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(makeLabel(search, QStringLiteral("小说名/作者")));
    ctrl_entrySearch = new QLineEdit(search);
    ctrl_entrySearch->setObjectName(QStringLiteral("ctrl_entrySearch"));
    row1->addWidget(ctrl_entrySearch, 1);
    row1->addWidget(makeLabel(search, QStringLiteral("附加条件")));
    ctrl_cbbAddition =
        makeCombo(search, QStringLiteral("ctrl_cbbAddition"), toStringList(STRS_SEARCH_ADDITIONS), true, 8);
    widenToEntries(ctrl_cbbAddition);
    ctrl_cbbAddition->setCurrentIndex(-1);
    row1->addWidget(ctrl_cbbAddition);
    row1->addWidget(makeLabel(search, QStringLiteral("搜索引擎")));
    QStringList engines;
    for (const SearchEngine& engine : STRS_SEARCH_ENGINES) {
        engines << QString::fromUtf8(engine.name.data(), static_cast<qsizetype>(engine.name.size()));
    }
    ctrl_cbbEngine = makeCombo(search, QStringLiteral("ctrl_cbbEngine"), engines, false, 8);
    // "百度搜索" and "微软 Bing" whole, not cut before their last character.
    widenToEntries(ctrl_cbbEngine);
    row1->addWidget(ctrl_cbbEngine);
    searchRows->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(makeLabel(search, QStringLiteral("预设网站内搜索")));
    ctrl_cbbPresets = makeCombo(search, QStringLiteral("ctrl_cbbPresets"), {}, false);
    row2->addWidget(ctrl_cbbPresets, 1);
    ctrl_btnSearch = new QPushButton(loadIcon(images, "find.png"), QStringLiteral("浏览器中搜索"), search);
    ctrl_btnSearch->setObjectName(QStringLiteral("ctrl_btnSearch"));
    ctrl_btnSearch->setAutoDefault(false);
    row2->addWidget(ctrl_btnSearch);
    searchRows->addLayout(row2);
    layout->addWidget(search);
    layout->addWidget(makeNote(this, QStringLiteral("ctrl_textNote0"), STR_NOTE_URL, 11), 1);

    tip(m_host, ctrl_entryUrl,
        QStringLiteral("将要下载的小说@1目录页链接@1粘贴到此处\n是新建任务重要的第一步，@"
                       "2目录页@2中会有@1所有章节@1的@2链接@2信息"));
    tip(m_host, ctrl_btnQuery,
        QStringLiteral(
            "分析链接中网站是否已已存在@1预设网站@1中，是则可直接@2套用@2现成规则，否则需要手动设定"));
    tip(m_host, ctrl_entrySearch,
        QStringLiteral("填写@2小说名@2或@2作者名@2，可快速调用搜索器在线搜索感兴趣的小说"));
    tip(m_host, ctrl_cbbAddition, QStringLiteral("快速加入常用的关键字进行更精准的筛选"));
    tip(m_host, ctrl_cbbEngine, QStringLiteral("选择自己常用的@1搜索引擎@1\n将用系统默认的浏览器打开"));
    tip(m_host, ctrl_cbbPresets,
        QStringLiteral("从@1预设网站@1中搜索小说\n优点是能@1直接套用@1现成的@2规则@2"));
    tip(m_host, ctrl_btnSearch, QStringLiteral("调用系统默认@2浏览器@2进行搜索"));

    connect(ctrl_btnQuery, &QPushButton::clicked, this, &WizardAddressPage::queryRequested);
    connect(ctrl_entryUrl, &QLineEdit::returnPressed, this, &WizardAddressPage::addressEntered);
    connect(ctrl_btnSearch, &QPushButton::clicked, this, &WizardAddressPage::onSearchInBrowser);
}

QString WizardAddressPage::address() const {
    return ctrl_entryUrl->text();
}

void WizardAddressPage::setAddress(const QString& url) {
    ctrl_entryUrl->setText(url);
}

void WizardAddressPage::lockAddress() {
    ctrl_entryUrl->setEnabled(false);
    ctrl_btnQuery->setEnabled(false);
}

QList<QWidget*> WizardAddressPage::fetchStarters() const {
    return {ctrl_btnQuery};
}

void WizardAddressPage::loadPresets() {
    m_presetNames.clear();
    m_presetDomains.clear();
    if (auto sites = loadSites(m_host.context().folder)) {
        for (const SiteRow& site : *sites) {
            m_presetNames << q(site.name);
            m_presetDomains << q(site.domain);
        }
    }
    ctrl_cbbPresets->addItems(m_presetNames);
    ctrl_cbbPresets->setCurrentIndex(-1);
}

void WizardAddressPage::onSearchInBrowser() {
    const QString text = ctrl_entrySearch->text();
    if (text.isEmpty()) {
        m_host.setStatus(QStringLiteral(
            "请填写要搜索的@2小说名@2或@2作者名@2，可以同时填写小说名和作者，并用@2空格@2格开！"));
        return;
    }
    const int preset = ctrl_cbbPresets->currentIndex();
    const QString domain =
        preset >= 0 && preset < m_presetDomains.size() ? m_presetDomains[preset] : QString();
    const std::string query = buildSearchQuery(ss(text), ss(ctrl_cbbAddition->currentText()), ss(domain));
    m_host.openAddress(q(searchAddress(ctrl_cbbEngine->currentIndex(), query)));
    m_host.setStatus(QStringLiteral("已在浏览器中打开对 @2%1 @2 关键字的搜索。").arg(q(query)));
}

}  // namespace tomewick
