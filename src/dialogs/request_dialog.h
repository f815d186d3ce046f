#pragma once

// The request settings of one site, as the wizard and the site manager edit them: User-Agent, Referer
// (none, the contents page, or an address), further headers one a line and a proxy of its own.

#include "engine/request_profile.h"
#include "gui/app_context.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tomewick {

inline constexpr const char* STR_REQUEST_SETTINGS = "请求设置";

class requestSettings : public QDialog {
    Q_OBJECT
public:
    requestSettings(AppContext& ctx, const RequestProfile& profile, const QString& site, QWidget* parent);
    // The profile as confirmed; the one given while the dialog was cancelled.
    const RequestProfile& profile() const { return m_profile; }
    // exec(): QDialog::Accepted after 确定 with every value checked.
    int run() { return exec(); }

    void onConfirm();

private:
    void initUI(const QString& site);

    AppContext& m_ctx;
    RequestProfile m_profile;

    QLineEdit* ctrl_entUserAgent = nullptr;
    QComboBox* ctrl_cbbReferer = nullptr;
    QPlainTextEdit* ctrl_txtHeaders = nullptr;
    QLineEdit* ctrl_entProxy = nullptr;
    QComboBox* ctrl_cbbRender = nullptr;
    QPushButton* ctrl_btnOk = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
};

}  // namespace tomewick
