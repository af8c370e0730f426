#pragma once
// The grid's focused row across changes of its view: after a filter, sort, grouping or a group opened
// or closed, the focus stays on the same row where it is still shown (the same group row, or the same
// record, on its data row or on the collapsed group that holds it); a record is focused by opening the
// groups that hide it. While the grid moves the focus itself, `updating` says so to the selection's
// signals; `announced` is the record last announced (focusedRecordChanged is emitted on a change).
#include "gridengine/GridView.h"
#include "widgets/grid/GridModel.h"

#include <climits>
#include <utility>

class QHeaderView;
class QTableView;

namespace brindlo::ui {

class FocusKeeper {
public:
    FocusKeeper(grid::GridView& view, GridModel& model, QTableView& rows)
        : m_view(view), m_model(model), m_rows(rows) {}

    // Runs a change of the view (a model reset) and focuses the row that showed the focused one before.
    template <typename Change> void change(Change&& change) {
        const int current = currentRow();
        const int record = current >= 0 ? m_view.record(current) : -1;
        const int groupLevel = current >= 0 && m_view.isGroup(current) ? m_view.row(current).level : -1;
        const int column = currentColumn();
        updating = true;
        m_model.change(std::forward<Change>(change));
        int target = record >= 0 ? m_view.viewIndexOfRecord(record) : -1;
        if (groupLevel >= 0)
            target = groupRowOf(target, record, groupLevel);
        if (target < 0 && m_view.size() > 0)
            target = 0;
        focusRow(target, column);
        updating = false;
    }

    // From the view row that shows a record back to the group row of that level which begins with it;
    // the row itself when there is none.
    int groupRowOf(int row, int record, int groupLevel) const;
    // The view row of a record's own data row, opening the groups that hide it; -1 when filtered out.
    int revealRecord(int record);
    // Focuses a record's own data row, opening the groups that hide it; returns its view row.
    int focusRecord(int record, int column) {
        updating = true;
        const int row = revealRecord(record);
        updating = false;
        focusRow(row, column);
        return row;
    }
    // Makes a view row current (in `column`, else the first visible column) and, unless told not to,
    // scrolls it into sight; nothing for a row out of range.
    void focusRow(int row, int column, bool scroll = true);

    int currentRow() const;    // -1 when none
    int currentColumn() const; // -1 when none

    bool updating = false;
    int announced = INT_MIN;

private:
    grid::GridView& m_view;
    GridModel& m_model;
    QTableView& m_rows;
};

} // namespace brindlo::ui
