#pragma once
// What the grid says of its filter: each filter cell's text and tool tip under the headers, and the
// conditions the filter box lists ("Name contains 'ab'", "Kind is one of 'A', 'B'"), in words read
// from the view alone.
#include "gridengine/FilterExpression.h"

#include <QList>
#include <QPair>
#include <QString>

namespace brindlo::grid {
class GridView;
} // namespace brindlo::grid

namespace brindlo::ui {

// What a column's filter cell shows (see ColumnHeader::setFilterState).
struct FilterCellState {
    QString text;
    QString toolTip;
    bool bad = false;      // the typed text cannot be read
    bool filtered = false; // the column filters rows
    bool summary = false;  // the text sums up a value list choice
    bool operator==(const FilterCellState&) const = default;
};
FilterCellState filterCellState(const grid::GridView& view, int gridColumn);

// The filter box's lines: per column in design order that filters (or whose text cannot be read), its
// caption and what it asks.
QList<QPair<QString, QString>> filterConditions(const grid::GridView& view);

// What a column's condition asks, from its expression and the text typed.
QString describeCondition(const grid::FilterExpression& e, const QString& typed);
// A value list choice: its values when they are few, else their number.
QString describeChoice(const grid::ValueChoice& choice);

} // namespace brindlo::ui
