#pragma once

// "@1…@1" (red) and "@2…@2" (blue) emphasis in the texts of status lines and tooltips.

#include <QColor>
#include <QString>

#include <vector>

class QTextEdit;

namespace tomewick {

inline const QColor COLOR_EMPHA1 = QColor(Qt::red);
inline const QColor COLOR_EMPHA2 = QColor(Qt::blue);

struct EmphasisRun {
    QString text;
    int style = 0;  // 0 plain, 1 red (Empha1), 2 blue (Empha2)
};
// Splits text at "@1…@1" / "@2…@2" spans (shortest, at least one character, first found wins).
// In a status line a span may cross line breaks; with `singleLine` (tooltips) it may not.
std::vector<EmphasisRun> parseEmphasis(const QString& text, bool singleLine = false);
// The text with complete spans' markers removed (what the user reads).
QString stripEmphasis(const QString& text, bool singleLine = false);
// Appends text with markup at the end of a view (no clearing).
void appendEmphasis(QTextEdit* view, const QString& text, bool singleLine = false);

}  // namespace tomewick
