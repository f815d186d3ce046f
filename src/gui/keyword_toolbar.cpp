#include "gui/keyword_toolbar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "gui/images.h"
#include "gui/tooltip.h"

namespace tomewick {

namespace {

QToolButton* imageButton(QWidget* parent, const std::filesystem::path& imagesDir, const QString& name,
                         const char* image) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(name);
    b->setIcon(loadIcon(imagesDir, QString::fromUtf8(image)));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(34, 32);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

KeywordToolbar makeKeywordToolbar(QWidget* parent, const std::filesystem::path& imagesDir,
                                  const std::vector<ToolbarButton>& buttons, const QString& keywordName,
                                  const char* keywordTip, const QString& searchName, const char* searchTip,
                                  const std::function<void()>& search,
                                  const std::function<int()>& tipSeconds) {
    KeywordToolbar t;
    t.bar = new QFrame(parent);
    auto* row = new QHBoxLayout(t.bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (const ToolbarButton& entry : buttons) {
        if (!entry.name) {
            auto* sep = new QFrame(t.bar);
            sep->setFrameShape(QFrame::VLine);
            sep->setFrameShadow(QFrame::Sunken);
            row->addWidget(sep);
            continue;
        }
        QToolButton* b = imageButton(t.bar, imagesDir, QString::fromUtf8(entry.name), entry.image);
        createToolTip(b, QString::fromUtf8(entry.tip), tipSeconds);
        QObject::connect(b, &QToolButton::clicked, b, entry.action);
        row->addWidget(b);
        t.buttons << b;
    }
    row->addSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("关键字"), t.bar));
    t.keyword = new QLineEdit(t.bar);
    t.keyword->setObjectName(keywordName);
    t.keyword->setFixedWidth(QFontMetrics(t.keyword->font()).horizontalAdvance(QLatin1Char('0')) * 26 + 8);
    createToolTip(t.keyword, QString::fromUtf8(keywordTip), tipSeconds);
    QLineEdit* keyword = t.keyword;
    QObject::connect(t.keyword, &QLineEdit::returnPressed, t.keyword, [keyword, search] {
        if (!keyword->text().isEmpty()) {
            search();
        }
    });
    row->addWidget(t.keyword);
    t.search = imageButton(t.bar, imagesDir, searchName, "sreach.png");
    createToolTip(t.search, QString::fromUtf8(searchTip), tipSeconds);
    QObject::connect(t.search, &QToolButton::clicked, t.search, search);
    row->addWidget(t.search);
    row->addStretch(1);
    return t;
}

}  // namespace tomewick
