#pragma once
// The JSON row array of an import: one object per row from row 2 to the last row the sheet holds,
// each with one string member per column-table entry, keys in table order. Compact: no blank outside
// strings. In strings a quote, a backslash and the controls \b \t \n \f \r are escaped; the other
// control characters U+0000..U+001F are written \u00XX (upper-case hex); everything else, '/' and all
// non-ASCII characters included, is written unchanged (texts are taken as the UTF-8 they are stored in).
#include "platform/RegionalSettings.h"
#include "sheetimport/SheetColumn.h"
#include "sheetimport/Workbook.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brindlo::sheet {

// The array text for `sheet`, whose header is assumed checked. "[]" when the sheet holds no row
// after row 1.
std::string jsonRowArray(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                         const platform::RegionalSettings& settings);

// Receives the array text piece by piece, in order; the pieces joined are the text jsonRowArray gives.
using JsonChunkSink = std::function<void(std::string_view)>;

// The same text as jsonRowArray, handed to `sink` in pieces of some tens of kilobytes, for callers that
// pass it on (a file, a pipe) and need not hold it whole.
void writeJsonRowArray(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                       const platform::RegionalSettings& settings, const JsonChunkSink& sink);

// Appends `text` as a JSON string (quotes included) with the escaping above.
void appendJsonString(std::string& out, std::string_view text);

} // namespace brindlo::sheet
