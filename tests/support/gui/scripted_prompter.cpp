#include "support/gui/scripted_prompter.h"

#include <cstdio>

namespace tomewick {

QStringList ScriptedPrompter::titles() const {
    QStringList out;
    for (const auto& s : m_shown) {
        out << s.title;
    }
    return out;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& s : m_shown) {
        out << s.text;
    }
    return out;
}

void ScriptedPrompter::clear() {
    m_answers.clear();
    m_paths.clear();
    m_texts.clear();
    m_shown.clear();
    m_unexpected.clear();
}

Answer ScriptedPrompter::question(QWidget*, const QString& title, const QString& text, bool withCancel) {
    Shown s{Kind::Question, title, text};
    m_shown << s;
    if (m_answers.empty()) {
        m_unexpected << title + QStringLiteral(": ") + text;
        std::fprintf(stderr, "ScriptedPrompter: unexpected question \"%s\"\n", qPrintable(title));
        if (onUnexpected) {
            onUnexpected(s);
        }
        return withCancel ? Answer::Cancel : Answer::No;
    }
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void ScriptedPrompter::information(QWidget*, const QString& title, const QString& text) {
    m_shown << Shown{Kind::Information, title, text};
}

void ScriptedPrompter::warning(QWidget*, const QString& title, const QString& text) {
    m_shown << Shown{Kind::Warning, title, text};
}

void ScriptedPrompter::error(QWidget*, const QString& title, const QString& text) {
    m_shown << Shown{Kind::Error, title, text};
}

QString ScriptedPrompter::nextQueued(std::deque<QString>& queue, const Shown& shown, const char* what) {
    m_shown << shown;
    if (queue.empty()) {
        m_unexpected << shown.title;
        std::fprintf(stderr, "ScriptedPrompter: unexpected %s \"%s\"\n", what, qPrintable(shown.title));
        if (onUnexpected) {
            onUnexpected(shown);
        }
        return QString();
    }
    QString answer = queue.front();
    queue.pop_front();
    return answer;
}

QString ScriptedPrompter::nextPath(Kind kind, const QString& title, const QString& start) {
    return nextQueued(m_paths, Shown{kind, title, start}, "chooser");
}

QString ScriptedPrompter::existingDirectory(QWidget*, const QString& title, const QString& start) {
    return nextPath(Kind::Folder, title, start);
}

QString ScriptedPrompter::openFileName(QWidget*, const QString& title, const QString& start, const QString&) {
    return nextPath(Kind::OpenFile, title, start);
}

QString ScriptedPrompter::saveFileName(QWidget*, const QString& title, const QString& start, const QString&) {
    return nextPath(Kind::SaveFile, title, start);
}

QString ScriptedPrompter::textInput(QWidget*, const QString& title, const QString& label,
                                    const QString& value) {
    return nextQueued(m_texts, Shown{Kind::Text, title, label + QStringLiteral("\n") + value}, "text prompt");
}

}  // namespace tomewick
