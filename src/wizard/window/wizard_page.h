#pragma once

// What a page of the rule wizard asks of the wizard that holds it: the settings, the status line,
// the browser and the one background fetch that may run at a time.

#include <QString>

#include <functional>

#include "engine/request_profile.h"

class QTextEdit;
class QWidget;

namespace tomewick {

struct AppContext;
class ProgressReporter;

class WizardHost {
public:
    virtual ~WizardHost() = default;
    virtual AppContext& context() = 0;
    // True while a fetch runs; the pages start no other meanwhile.
    virtual bool isBusy() const = 0;
    virtual void setStatus(const QString& text, bool clear = true) = 0;
    virtual void openAddress(const QString& url) = 0;
    // Runs engine work off the GUI thread while the status line says that `what` is being fetched;
    // false when it was stopped or the wizard was closed meanwhile.
    virtual bool runJob(const QString& what, bool progress,
                        const std::function<void(ProgressReporter&)>& work) = 0;
    // Whether the request settings have pages of that kind rendered: a page that was rendered gets no
    // note that rendering might find its text.
    virtual bool rendersPages(PageKind kind) const = 0;
};

// A tooltip shown for the configured tooltip time.
void tip(WizardHost& host, QWidget* widget, const QString& text);
// The shared tooltips of a tag rule's fields; `model` may be null.
void tipTagFields(WizardHost& host, QWidget* model, QWidget* tag, QWidget* attr, QWidget* value);
// A page's read-only note with emphasis marks.
QTextEdit* makeNote(QWidget* parent, const QString& name, const QString& text, int pointSize);

}  // namespace tomewick
