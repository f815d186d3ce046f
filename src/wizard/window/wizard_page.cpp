#include "wizard/window/wizard_page.h"

#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/whole_lines_view.h"
#include "wizard/window/capture_task_texts.h"

#include <QFrame>

namespace tomewick {

using namespace wizard_texts;

void tip(WizardHost& host, QWidget* widget, const QString& text) {
    AppContext& ctx = host.context();
    createToolTip(widget, text, [&ctx] { return ctx.settings.TipTime; });
}

void tipTagFields(WizardHost& host, QWidget* model, QWidget* tag, QWidget* attr, QWidget* value) {
    if (model) {
        tip(host, model, STR_TIP_MODEL);
    }
    tip(host, tag, STR_TIP_TAG_NAME);
    tip(host, attr, STR_TIP_ATTR_NAME);
    tip(host, value, STR_TIP_VALUE);
}

QTextEdit* makeNote(QWidget* parent, const QString& name, const QString& text, int pointSize) {
    // The note area's height is what the page leaves over: it shows whole lines and scrolls by them.
    auto* note = new WholeLinesView(parent);
    note->setObjectName(name);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the notes are longer than their area
    note->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    note->setFont(programFont(QStringLiteral("宋体"), pointSize));
    setStatusContent(note, text);
    note->fitLines();
    return note;
}

}  // namespace tomewick
