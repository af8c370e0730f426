#pragma once
// The transaction grid of the Checkout window as designed: what the window shows first and what the
// export (from the window or the command line) writes.
#include "gridengine/GridDesign.h"

namespace brindlo::checkout {

// The columns left to right, with their captions, widths and display formats (uuid_log is fetched but
// not shown), and a footer with the number of transactions in view and the sums of
// holding_currency_amount per holding_currency.
ui::GridDesign transactionGridDesign();

} // namespace brindlo::checkout
