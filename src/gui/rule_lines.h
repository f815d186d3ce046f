#pragma once

// Rule descriptions written into a text view: green names, red values cut to a length.

#include <QColor>
#include <QString>

#include <string>

class QTextEdit;

namespace tomewick {

// Colours of the rule description tags.
QColor ruleTagColor(const std::string& tag);
// Appends " name=value" (green name, red value cut to `length` characters with "…") at the end of
// `line` (0-based; -1 or past the end: the end of the text).
void insertRule(QTextEdit* view, int line, const QString& name, const QString& value,
                const QString& separator = "=", int length = 40);
// Appends the description of one tag rule by its model.
void insertRuleInfos(QTextEdit* view, int line, int model, const QString& name = {}, const QString& attr = {},
                     const QString& value = {}, int regular = 0, int length = 40,
                     const QString& separator = "=");

}  // namespace tomewick
