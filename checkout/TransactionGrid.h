#pragma once
// The columns of the transaction grid of the Checkout window: what the window shows and what the export
// (from the window or the command line) writes.
#include "widgets/grid/DataGrid.h"

namespace brindlo::checkout {

// Left to right, with their captions, widths and display formats; uuid_log is fetched but not shown.
QList<ui::GridColumn> transactionGridColumns();

// A grid set up to show the transactions: those columns, and a footer with the number of
// transactions in view and the sums of holding_currency_amount per holding_currency.
void setUpTransactionGrid(ui::DataGrid& grid);

} // namespace brindlo::checkout
