#pragma once
// A Checkout transaction list built in memory with the columns and kinds of the window's list query,
// and the column table of its grid, for the grid's benchmark and demonstration.
#include "pg/ColumnTable.h"
#include "widgets/DataGrid.h"

namespace brindlo::bench {

// `rows` transactions, a few minutes apart, of a handful of action/breakdown pairs; random payment ids
// and amounts (the same for the same `rows`); documents keys on some rows, an error text on a few.
pg::ColumnTable makeCheckoutTable(std::size_t rows);

// The grid columns of the transaction list, left to right.
QList<ui::GridColumn> checkoutGridColumns();

} // namespace brindlo::bench
