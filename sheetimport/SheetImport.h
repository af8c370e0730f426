#pragma once
// The sheet import shared by the Checkout and the airline import windows: choose an .xlsx file, load
// it into the window's spreadsheet content, check the header row of the active sheet against a column
// table, and turn rows 2 .. last into the JSON row array handed to the database.
//
// Failures are raised as SheetImportError (a std::runtime_error) carrying the exact message; loader
// errors (UnsupportedFormat, ReadError) pass through unchanged.
#include "platform/RegionalSettings.h"
#include "sheetimport/JsonRows.h"
#include "sheetimport/SheetColumn.h"
#include "sheetimport/SpreadsheetContent.h"
#include "sheetimport/WorkbookFile.h"

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace brindlo::sheet {

class SheetImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The header in row 1 of a checked column differs; what() is the column's Message.
class HeaderMismatch : public SheetImportError {
public:
    explicit HeaderMismatch(const SheetColumn& column)
        : SheetImportError(std::string(column.Message)), m_letter(column.Letter) {}
    char letter() const { return m_letter; }

private:
    char m_letter;
};

inline constexpr const char* kNoFileChosenMessage = "Nu s-a ales nici un fisier...";
inline constexpr const char* kWrongExtensionMessage = "Extensia fisier trebuie sa fie \"xlsx\"";

// Shows the dialog (which answers the chosen path, or nothing when cancelled) and returns the path.
// Throws SheetImportError "Nu s-a ales nici un fisier..." when cancelled, and "Extensia fisier
// trebuie sa fie \"xlsx\"" unless the extension, capitals A-Z made small, is exactly ".xlsx".
std::string chooseWorkbookFile(const std::function<std::optional<std::string>()>& showOpenDialog);

// Loads the workbook at `path` into `control`, first emptying it when `clearFirst` is set. When the
// load fails the control gets back what it held before the load (nothing, when it was emptied first)
// and the loader's error is rethrown unchanged. `onRows` follows the reading (see readXlsx).
void loadWorkbook(SpreadsheetContent& control, const std::string& path, bool clearFirst,
                  const RowsRead& onRows = {});

// Checks the header of each table column in row 1 of the active sheet, in table order (capitals A-Z
// made small, then compared exactly), throwing HeaderMismatch with the first differing column's
// Message; then returns the JSON row array. A control without a workbook reads as one empty sheet.
std::string sheetRowsToJson(const SpreadsheetContent& control, std::span<const SheetColumn> table,
                            const platform::RegionalSettings& settings);

// The same check, then the same text handed to `sink` in pieces (see writeJsonRowArray), for callers
// that pass the text on without holding it whole.
void sheetRowsToJson(const SpreadsheetContent& control, std::span<const SheetColumn> table,
                     const platform::RegionalSettings& settings, const JsonChunkSink& sink);

// How many row objects the JSON row array of the control's active sheet holds (rows 2 to the last row
// the sheet holds).
std::size_t sheetRowCount(const SpreadsheetContent& control);

// The header check alone, for a given sheet.
void checkHeader(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                 const platform::RegionalSettings& settings);

} // namespace brindlo::sheet
