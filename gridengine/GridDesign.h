#pragma once
// A grid as it is designed, before the user changes anything: its columns (captions, widths, display
// formats) in their design order and the footer's totals. One description serves the grid widget
// (DataGrid::setDesign) and the engine alone (designedSnapshot), so that a window and a program with no
// display show and write the same view.
#include "gridengine/GridTypes.h"
#include "gridengine/ViewSnapshot.h"
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QList>
#include <QString>

namespace brindlo::ui {

struct GridDesign {
    QList<GridColumn> columns; // design order, all shown
    // The footer: the number of data rows in view and, when amountField is set, its sums per value of
    // currencyField (see GridTotals). No footer when amountField is empty.
    QString amountField;
    QString currencyField;

    bool hasFooter() const { return !amountField.isEmpty(); }
};

// The designed view of `table`, with no filter, sort or grouping, every column at its designed width and
// the footer shown when the design has one: what the grid widget first shows of the table.
ViewSnapshot designedSnapshot(const GridDesign& design, const pg::ColumnTable& table,
                              const platform::RegionalSettings& settings);

} // namespace brindlo::ui
