#pragma once
// The column table of the Checkout transaction report: columns B to L, header in row 1.
#include "sheetimport/SheetColumn.h"

#include <span>

namespace brindlo::checkout {

std::span<const sheet::SheetColumn> checkoutReportColumns();

} // namespace brindlo::checkout
