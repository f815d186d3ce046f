#pragma once

// A Prompter for tests: answers come from a queue filled beforehand, every box shown is recorded, and a
// box nobody prepared an answer for fails loudly instead of blocking.

#include "gui/prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace tomewick {

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Question, Information, Warning, Error, Folder, OpenFile, SaveFile, Text };
    struct Shown {
        Kind kind;
        QString title;
        QString text;  // a chooser's: the folder or file it starts at
    };

    // Queued answers, used in order: questions take from `answers`, choosers from `paths`, text
    // prompts from `texts` (an empty text answers Cancel).
    void queueAnswer(Answer a) { m_answers.push_back(a); }
    void queuePath(const QString& path) { m_paths.push_back(path); }
    void queueText(const QString& text) { m_texts.push_back(text); }

    // Called when a question or chooser has no queued answer; the default records the failure and
    // answers Cancel / empty. Tests check unexpected() after acting.
    std::function<void(const Shown&)> onUnexpected;

    const QList<Shown>& shown() const { return m_shown; }
    QStringList titles() const;
    QStringList texts() const;
    const QStringList& unexpected() const { return m_unexpected; }
    int pendingAnswers() const {
        return static_cast<int>(m_answers.size() + m_paths.size() + m_texts.size());
    }
    void clear();

    Answer question(QWidget* parent, const QString& title, const QString& text,
                    bool withCancel = false) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    QString existingDirectory(QWidget* parent, const QString& title, const QString& start) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override;
    QString textInput(QWidget* parent, const QString& title, const QString& label,
                      const QString& value) override;

private:
    QString nextPath(Kind kind, const QString& title, const QString& start);
    QString nextQueued(std::deque<QString>& queue, const Shown& shown, const char* what);

    std::deque<Answer> m_answers;
    std::deque<QString> m_paths;
    std::deque<QString> m_texts;
    QList<Shown> m_shown;
    QStringList m_unexpected;
};

}  // namespace tomewick
