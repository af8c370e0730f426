#pragma once
// The columns of the transaction grid of the Checkout window: what the window shows and what the export
// (from the window or the command line) writes.
#include "gridengine/GridTypes.h"
#include "gridengine/ViewSnapshot.h"
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QList>

namespace brindlo::ui {
class DataGrid;
}

namespace brindlo::checkout {

// Left to right, with their captions, widths and display formats; uuid_log is fetched but not shown.
QList<ui::GridColumn> transactionGridColumns();

// A grid set up to show the transactions: those columns, and a footer with the number of
// transactions in view and the sums of holding_currency_amount per holding_currency.
void setUpTransactionGrid(ui::DataGrid& grid);

// The transactions as that grid first shows them (no filter, sort or grouping; the designed columns
// and widths; the footer's totals), worked out by the grid's engine alone, without a widget: what
// `brindlo-cli export` writes.
ui::ViewSnapshot transactionGridSnapshot(const pg::ColumnTable& table,
                                         const platform::RegionalSettings& settings);

} // namespace brindlo::checkout
