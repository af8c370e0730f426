/*
 * Carries out FocusKeeper's lookups and focus moves on the view, its model and the table: it walks
 * a record's rows back to a group row, opens the collapsed groups that hide a record, and makes a
 * row current as a whole row.
 */
#include "widgets/grid/FocusKeeper.h"

#include "widgets/grid/GridLook.h"

#include <QHeaderView>
#include <QTableView>

namespace brindlo::ui {

int FocusKeeper::groupRowOf(int row, int record, int groupLevel) const {
    // A group row's record is its first data row's, so the group rows that begin with a record sit
    // just above it. Example: rows 3 (level 0), 4 (level 1) and 5 (data) all show record 7, so
    // groupRowOf(5, 7, 0) steps 5, 4, 3 and returns 3.
    for (int i = row; i >= 0 && m_view.record(i) == record; --i)
        if (m_view.isGroup(i) && m_view.row(i).level == groupLevel)
            return i;
    return row;
}

int FocusKeeper::revealRecord(int record) {
    int row = m_view.viewIndexOfRecord(record);
    if (row >= 0 && m_view.isGroup(row)) {
        m_model.change([&](grid::GridView& v) {
            // Each pass opens the outermost collapsed group that hides the record. The view is
            // rebuilt after each pass, so the record's index is looked up again.
            for (int r = row; r >= 0 && v.isGroup(r); r = v.viewIndexOfRecord(record))
                v.setExpanded(r, true);
        });
        row = m_view.viewIndexOfRecord(record);
    }
    return row;
}

void FocusKeeper::focusRow(int row, int column, bool scroll) {
    if (row < 0 || row >= m_view.size())
        return;
    const QHeaderView* header = m_rows.horizontalHeader();
    if (column < 0 || header->isSectionHidden(column))
        column = firstVisibleColumn(header);
    // There is no visible column at all.
    if (column < 0)
        column = 0;
    const QModelIndex index = m_model.index(row, column);
    m_rows.selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A hidden grid has no height yet to scroll in: it shows the focused row when it is shown.
    if (scroll && m_rows.isVisible())
        m_rows.scrollTo(index);
}

int FocusKeeper::currentRow() const {
    return m_rows.currentIndex().row();
}

int FocusKeeper::currentColumn() const {
    return m_rows.currentIndex().column();
}

} // namespace brindlo::ui
