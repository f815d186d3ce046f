#include "support/gui/text_fit.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace tomewick::gui {

namespace {

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

}  // namespace

QStringList cutLines(const QTextEdit& view) {
    QStringList cut;
    const double top = view.verticalScrollBar()->value();
    const double height = view.viewport()->height();
    QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
    int number = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i, ++number) {
            const QTextLine line = lines->lineAt(i);
            const double from = box.top() + line.y() - top;
            const double to = from + line.height();
            // Seen by more than a pixel, but not whole (a line's box is placed to a fraction of a pixel).
            if (from < height - 1 && to > 1 && (from < -1 || to > height + 1)) {
                cut << QStringLiteral("line %1").arg(number);
            }
        }
    }
    return cut;
}

QStringList entriesCutByBox(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.rect = box.rect();
    const int room =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
    const QFontMetrics metrics(box.font());
    QStringList cut;
    for (int i = 0; i < box.count(); ++i) {
        if (metrics.horizontalAdvance(box.itemText(i)) > room) {
            cut << box.itemText(i);
        }
    }
    return cut;
}

QStringList entriesCutByList(QComboBox& box) {
    box.showPopup();
    QAbstractItemView* view = box.view();
    const QFontMetrics metrics(view->font());
    QStringList cut;
    for (int i = 0; i < box.count(); ++i) {
        const QModelIndex entry = view->model()->index(i, 0);
        // The entry's cell as the list lays it out, within what the list's window shows, less the
        // cell's own padding.
        const QRect cell = view->visualRect(entry).intersected(view->viewport()->rect());
        const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 2;
        if (metrics.horizontalAdvance(box.itemText(i)) > cell.width() - padding) {
            cut << box.itemText(i);
        }
    }
    box.hidePopup();
    return cut;
}

QStringList overlaps(const QWidget& panel, const QList<QWidget*>& controls) {
    QStringList found;
    const QRect inside = panel.rect();
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(&panel, QPoint(0, 0)), controls[i]->size());
        if (!inside.contains(a)) {
            found << nameOf(controls[i]) + QStringLiteral(" outside");
        }
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect b(controls[j]->mapTo(&panel, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b)) {
                found << nameOf(controls[i]) + QStringLiteral(" over ") + nameOf(controls[j]);
            }
        }
    }
    return found;
}

}  // namespace tomewick::gui
