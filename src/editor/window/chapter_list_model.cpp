#include "editor/window/chapter_list_model.h"

#include <QBrush>
#include <QItemSelection>
#include <QSize>

#include "gui/emphasis.h"
#include "gui/list_helpers.h"

namespace tomewick {

ChapterListModel::ChapterListModel(QObject* parent) : QAbstractTableModel(parent) {}

QItemSelection ChapterListModel::selection() const {
    QItemSelection out;
    const auto& rows = m_list.rows();
    for (std::size_t row = 0; row < rows.size();) {
        if (!rows[row].selected) {
            ++row;
            continue;
        }
        std::size_t end = row;
        while (end + 1 < rows.size() && rows[end + 1].selected) {
            ++end;
        }
        out.select(index(static_cast<int>(row), 0), index(static_cast<int>(end), ColCount - 1));
        row = end + 1;
    }
    return out;
}

void ChapterListModel::applySelectionChange(const QItemSelection& selected,
                                            const QItemSelection& deselected) {
    for (const QItemSelectionRange& range : deselected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            m_list.setSelected(static_cast<std::size_t>(row), false);
        }
    }
    for (const QItemSelectionRange& range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            m_list.setSelected(static_cast<std::size_t>(row), true);
        }
    }
}

int ChapterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.size());
}

int ChapterListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant ChapterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            switch (index.column()) {
                case ColIndex:
                    return QString::fromStdString(m_list.indexText(row));
                case ColName:
                    return QString::fromStdString(m_list[row].name);
                case ColUrl:
                    return QString::fromStdString(m_list[row].url);
                case ColPage:
                    return QString::fromStdString(m_list.pageText(row));
            }
            return {};
        case Qt::DecorationRole:
            return index.column() == ColIndex && !m_icon.isNull() ? QVariant(m_icon) : QVariant();
        case Qt::BackgroundRole: {
            const RowTag tag = m_list.tag(row);
            return tag == RowTag::Odd || tag == RowTag::ErrOdd ? QVariant(QBrush(COLOR_STRIPE)) : QVariant();
        }
        case Qt::ForegroundRole: {
            const RowTag tag = m_list.tag(row);
            return tag == RowTag::Err || tag == RowTag::ErrOdd ? QVariant(QBrush(COLOR_EMPHA1)) : QVariant();
        }
        case Qt::SizeHintRole:
            return QSize(0, INT_ROW_HEIGHT);
        default:
            return {};
    }
}

QVariant ChapterListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const QStringList headings = {QStringLiteral("序号"), QStringLiteral("章节名"),
                                         QStringLiteral("链接"), QStringLiteral("页数")};
    return section >= 0 && section < headings.size() ? QVariant(headings[section]) : QVariant();
}

}  // namespace tomewick
