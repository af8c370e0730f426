#pragma once
// The columns of the transaction grid of the Checkout window: what the window shows and what the export
// (from the window or the command line) writes.
#include "widgets/grid/DataGrid.h"

namespace brindlo::checkout {

// Left to right, with their captions, widths and display formats; uuid_log is fetched but not shown.
QList<ui::GridColumn> transactionGridColumns();

} // namespace brindlo::checkout
