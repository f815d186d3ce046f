#include "gui/fonts.h"

#include <QStringList>

namespace tomewick {

namespace {

const QStringList SERIF_FALLBACKS = {"SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC",
                                     "WenQuanYi Micro Hei"};
const QStringList SANS_FALLBACKS = {"SimHei", "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei"};

}  // namespace

void installFontFallbacks() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), SERIF_FALLBACKS);
    QFont::insertSubstitutions(QStringLiteral("黑体"), SANS_FALLBACKS);
}

QFont programFont(const QString& family, int pointSize, bool bold) {
    QFont f(family, pointSize);
    QStringList families{family};
    families << (family == QStringLiteral("黑体") ? SANS_FALLBACKS : SERIF_FALLBACKS);
    f.setFamilies(families);
    f.setBold(bold);
    return f;
}

}  // namespace tomewick
