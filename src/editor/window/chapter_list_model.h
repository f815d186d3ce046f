#pragma once

// The editor's chapter rows as a Qt model over the widget-free ChapterList: position, name, address
// and page label, striping and red rows computed when a row is drawn, so renumbering and re-striping
// cost nothing per row.

#include <QAbstractTableModel>
#include <QIcon>

#include "editor/chapter_list.h"

class QItemSelection;
class QItemSelectionModel;

namespace tomewick {

class ChapterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColIndex, ColName, ColUrl, ColPage, ColCount };
    static constexpr int INT_ROW_HEIGHT = 20;

    explicit ChapterListModel(QObject* parent = nullptr);

    void setRowIcon(const QIcon& icon) { m_icon = icon; }
    const ChapterList& list() const { return m_list; }

    // An edit that may change order or membership: the rows are renumbered and re-striped afterwards
    // (search marks go).
    template <class Edit>
    auto reorder(Edit&& edit) {
        beginResetModel();
        auto result = edit(m_list);
        m_list.clearMarks();
        endResetModel();
        return result;
    }
    // An edit that keeps the rows where they are (names, marks, selection).
    template <class Edit>
    auto inPlace(Edit&& edit) {
        auto result = edit(m_list);
        if (!m_list.empty()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColCount - 1));
        }
        return result;
    }

    // The selection of the list as view ranges (runs of selected rows), and back from a view change.
    QItemSelection selection() const;
    void applySelectionChange(const QItemSelection& selected, const QItemSelection& deselected);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ChapterList m_list;
    QIcon m_icon;
};

}  // namespace tomewick
