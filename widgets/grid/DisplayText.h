#pragma once
// The texts of the data grid's cells as UTF-8 bytes, for the grid's own caches; displayText() in
// DataGrid.h is the same text as a QString.
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <string>

namespace brindlo::ui {

enum class DisplayFormat;

// Appends the text of one cell to `out` (nothing for a null).
void appendDisplayText(std::string& out, const pg::Column& column, std::size_t row, DisplayFormat format,
                       const platform::RegionalSettings& settings);

// A number written as plain decimal digits ("-1234.5", at most 11 decimals) in the amount format
// "#,###0.00#########" of the settings ("-1.234,50"); digits alone with the grouping symbol ("1.234").
void appendAmountDecimal(std::string& out, std::string_view plainDecimal,
                         const platform::RegionalSettings& settings);
void appendGroupedDigits(std::string& out, std::string_view digits,
                         const platform::RegionalSettings& settings);

} // namespace brindlo::ui
