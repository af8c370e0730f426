#pragma once
// A cell's value as bytes that are equal exactly when the values are: how the grid finds a record or a
// group again after its table was reloaded, when row numbers and ranks no longer mean what they did.
#include "pg/ColumnTable.h"

#include "gridengine/GridTypes.h"
#include "platform/RegionalSettings.h"

#include <string>

namespace brindlo::grid {

// Writes the key of column[row] into `out` (reused, so that a scan over many rows allocates nothing).
// A missing column (nullptr) gives the same key for every row.
void cellKeyInto(const pg::Column* column, std::size_t row, std::string& out);
std::string cellKey(const pg::Column* column, std::size_t row);

namespace detail {
class TextFolder;
}

// The key by which a value list entry is chosen (see GridView::valueKey): the text without letter case
// (folded by `caseFolder`) for a text column, the displayed text for the others, "" for a blank cell.
void valueKeyInto(const pg::Column* column, std::size_t row, DisplayFormat format,
                  const platform::RegionalSettings& settings, detail::TextFolder& caseFolder,
                  std::string& out);

} // namespace brindlo::grid
