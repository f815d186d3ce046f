#include "gui/rule_lines.h"

#include "storage/rule_description.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tomewick {

QColor ruleTagColor(const std::string& tag) {
    if (tag == "green") {
        return QColor(0x00, 0x80, 0x00);
    }
    if (tag == "red") {
        return QColor(Qt::red);
    }
    if (tag == "blue") {
        return QColor(Qt::blue);
    }
    return QColor();
}

namespace {

QTextCursor lineEndCursor(QTextEdit* view, int line) {
    QTextCursor c(view->document());
    const QTextBlock block = line >= 0 ? view->document()->findBlockByNumber(line) : QTextBlock();
    if (block.isValid()) {
        c.setPosition(block.position() + block.length() - 1);
    } else {
        c.movePosition(QTextCursor::End);
    }
    return c;
}

void insertRuns(QTextEdit* view, int line, const std::vector<RuleRun>& runs) {
    QTextCursor c = lineEndCursor(view, line);
    for (const auto& r : runs) {
        QTextCharFormat f;
        const QColor color = ruleTagColor(r.tag);
        if (color.isValid()) {
            f.setForeground(color);
        }
        c.insertText(QString::fromStdString(r.text), f);
    }
}

}  // namespace

void insertRule(QTextEdit* view, int line, const QString& name, const QString& value,
                const QString& separator, int length) {
    insertRuns(view, line,
               insertRuleRuns(name.toStdString(), value.toStdString(), separator.toStdString(), length));
}

void insertRuleInfos(QTextEdit* view, int line, int model, const QString& name, const QString& attr,
                     const QString& value, int regular, int length, const QString& separator) {
    insertRuns(view, line,
               insertRuleInfosRuns(model, name.toStdString(), attr.toStdString(), value.toStdString(),
                                   regular, length, separator.toStdString()));
}

}  // namespace tomewick
