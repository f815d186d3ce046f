#pragma once

// The About window: name, version, release date, logo, the supporting-the-author note and the link
// to the download page.

#include "gui/app_context.h"

#include <QDialog>

class QTextBrowser;

namespace tomewick {

inline constexpr const char* STR_DOWNLOAD_PAGE = "https://tomewick.example/download";
inline constexpr const char* STR_DOWNLOAD_CODE = "tw31";

class about : public QDialog {
    Q_OBJECT
public:
    explicit about(AppContext& ctx, QWidget* parent = nullptr);
    void run() { exec(); }

private:
    void initUI();
    AppContext& m_ctx;
    QTextBrowser* ctrl_txtNote = nullptr;
};

}  // namespace tomewick
