#pragma once
// Reader of Office Open XML workbooks (.xlsx), transitional and strict.
//
// It fills a Workbook as Workbook.h describes: every sheet of the workbook (chart and dialog sheets as
// empty sheets, so that sheet positions stay those of the file), the active sheet, the date system,
// the cell formats, and each cell's value, style and formula.
//
// Formulas: a cell's formula text is "=" followed by the text of its <f> element. A cell that shares
// the formula of another cell (<f t="shared" si=".."/> without text) gets the master's text with its
// relative A1 references moved by the distance between the two cells, as a spreadsheet program shows
// it; a reference moved off the sheet becomes #REF!.
//
// Dates stored as ISO 8601 text (t="d") become serial numbers in the workbook's date system; when such
// a cell has no number format of its own it gets a built-in date (or date-time) format.
#include "sheetimport/Workbook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace brindlo::sheet {

// Throws UnsupportedFormat when `bytes` is not an Office Open XML workbook at all (not a zip, or a zip
// without a workbook part) and ReadError when the workbook is damaged or exceeds the limits of a
// worksheet (1,048,576 rows, 16,384 columns); the message says what and where.
// `onRows`, when set, is told every few thousand rows how many rows of worksheets were read so far; it
// may throw to stop the reading.
// `memoryLimit` bounds what reading may hold in memory, `bytes` included (then cells, rows, texts,
// parts unpacked whole; see ReadBudget.h): a workbook that would take more, or holds a text longer than
// kMaxTextBytes, throws WorkbookTooLarge before the memory is asked for.
using RowsRead = std::function<void(std::uint64_t rows)>;
std::shared_ptr<Workbook> readXlsx(std::string_view bytes, const RowsRead& onRows, std::uint64_t memoryLimit);
// The same within readMemoryLimit().
std::shared_ptr<Workbook> readXlsx(std::string_view bytes, const RowsRead& onRows = {});

} // namespace brindlo::sheet
