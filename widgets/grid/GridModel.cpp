/*
 * Answers Qt's item-view queries straight from the GridView on each call. These cover counts, cell
 * texts, alignment and the roles that mark group rows, their level and whether they are open. Any
 * change to the view must go through change() so that attached views read it again.
 */
#include "widgets/grid/GridModel.h"

#include "gridengine/DisplayText.h"

namespace brindlo::ui {

GridModel::GridModel(grid::GridView& view, QObject* parent) : QAbstractTableModel(parent), m_view(view) {}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent, meaning a child level, has no rows.
    return parent.isValid() ? 0 : m_view.size();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_view.columnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, belong to another model or have a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_view.cellText(row, index.column());
    case Qt::TextAlignmentRole: {
        const pg::Column* column = m_view.columnData(index.column());
        // Only data cells of numeric columns are right-aligned. Group rows and grid columns with
        // no table column stay left.
        const bool right = !m_view.isGroup(row) && column &&
                           grid::isNumeric(*column, m_view.columns()[index.column()].format);
        return QVariant::fromValue(
            Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case GroupRowRole:
        return m_view.isGroup(row);
    case LevelRole:
        return m_view.row(row).level;
    case ExpandedRole:
        return m_view.isExpanded(row);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Captions are only given for columns; vertical headers get none.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_view.columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_view.caption(section);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace brindlo::ui
