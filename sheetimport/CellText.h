#pragma once
// CellText: the text that one cell of a sheet yields for the import. It is the cell's value as text,
// not what the spreadsheet displays:
//   no cell / no value          -> empty text
//   text                        -> the text as stored
//   number, time-only format    -> the time of day in the long time format
//   number, date format         -> the date-time text when the value is a date from 30 December 1899
//                                  to 31 December 9999 23:59:59.999, else the number text
//   other number                -> the number text
//   logical value               -> "TRUE" / "FALSE"
//   error value                 -> its code ("#DIV/0!")
//   formula on a sheet that shows formulas -> the formula text as stored ("=SUM(A1:A3)")
//   formula otherwise           -> its cached result: a number as number text whatever the format,
//                                  a text unchanged, a logical value "TRUE"/"FALSE", an error its
//                                  code, no cached result the empty text
// The decimal symbol, short date and long time formats come from the regional settings.
#include "platform/RegionalSettings.h"
#include "sheetimport/DateTimeText.h"
#include "sheetimport/NumberFormat.h"
#include "sheetimport/Workbook.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::sheet {

// Prepared once per sheet and settings (the formats are compiled here), then used for every cell.
class CellTextWriter {
public:
    CellTextWriter(const Workbook& workbook, const Sheet& sheet, const platform::RegionalSettings& settings);

    // The cell text of `cell` (null when the sheet holds no cell there) in 0-based row `row`.
    // Texts are returned as views into the workbook; other values are formatted into `scratch`.
    std::string_view text(const Cell* cell, uint32_t row, std::string& scratch) const;
    std::string text(const Cell* cell, uint32_t row) const;

    // The cell text when the workbook stores it as it is (a text, an error code, a logical value, a
    // formula's text on a sheet that shows formulas, the empty text); nullopt for a number, whose text
    // is formatted (at most maxFormattedLength() bytes).
    std::optional<std::string_view> storedText(const Cell* cell, uint32_t row) const;

    // An upper bound of the bytes text() can give for a cell that is not a text or a formula.
    size_t maxFormattedLength() const;

private:
    NumberFormatKind kindOf(const Cell& cell) const {
        return cell.style < m_kinds.size() ? m_kinds[cell.style] : NumberFormatKind::Number;
    }

    const Workbook& m_workbook;
    const Sheet& m_sheet;
    std::string m_decimalSymbol;
    DateTimeTextFormatter m_dateTime;
    std::vector<NumberFormatKind> m_kinds; // per entry of Workbook::cellFormats
};

// Convenience for single cells (tools, views): the cell text at 0-based row and column.
std::string cellText(const Workbook& workbook, const Sheet& sheet, uint32_t row, uint32_t column,
                     const platform::RegionalSettings& settings);

} // namespace brindlo::sheet
