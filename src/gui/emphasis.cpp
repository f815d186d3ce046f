#include "gui/emphasis.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>

namespace tomewick {

namespace {

QTextCharFormat emphasisFormat(int style) {
    QTextCharFormat f;
    if (style == 1) {
        f.setForeground(COLOR_EMPHA1);
    } else if (style == 2) {
        f.setForeground(COLOR_EMPHA2);
    }
    return f;
}

}  // namespace

std::vector<EmphasisRun> parseEmphasis(const QString& text, bool singleLine) {
    static const QRegularExpression multi(QStringLiteral("(@[12])(.+?)\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression single(QStringLiteral("(@[12])(.+?)\\1"));
    const QRegularExpression& re = singleLine ? single : multi;
    std::vector<EmphasisRun> runs;
    qsizetype pos = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        if (m.capturedStart() > pos) {
            runs.push_back({text.mid(pos, m.capturedStart() - pos), 0});
        }
        runs.push_back({m.captured(2), m.captured(1) == QStringLiteral("@1") ? 1 : 2});
        pos = m.capturedEnd();
    }
    if (pos < text.size()) {
        runs.push_back({text.mid(pos), 0});
    }
    return runs;
}

QString stripEmphasis(const QString& text, bool singleLine) {
    QString out;
    for (const auto& r : parseEmphasis(text, singleLine)) {
        out += r.text;
    }
    return out;
}

void appendEmphasis(QTextEdit* view, const QString& text, bool singleLine) {
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    for (const auto& r : parseEmphasis(text, singleLine)) {
        c.insertText(r.text, emphasisFormat(r.style));
    }
}

}  // namespace tomewick
