#pragma once
// The column table of the airline supplier-invoice workbook: columns A to M, header in row 1.
#include "sheetimport/SheetColumn.h"

#include <span>

namespace brindlo::airline {

std::span<const sheet::SheetColumn> airlineInvoiceColumns();

} // namespace brindlo::airline
