#pragma once

// The program's two fonts asked for by name, with fall-backs to an installed CJK font.

#include <QFont>
#include <QString>

namespace tomewick {

// Registers fall-backs so "宋体" and "黑体" asked for by name find an installed CJK font (Noto Serif/Sans
// CJK SC) and no Chinese text shows as boxes. Call once after the QApplication exists.
void installFontFallbacks();
// "宋体" (serif) or "黑体" (sans) at a point size, with the fall-backs in place.
QFont programFont(const QString& family, int pointSize, bool bold = false);

}  // namespace tomewick
