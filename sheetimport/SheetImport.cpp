/*
 * Carries out the import steps: choosing a path, loading a workbook into a SpreadsheetContent with
 * rollback, checking the header row, and emitting the JSON rows of the active sheet. activeSheetOf
 * decides which sheet is read. Both sheetRowsToJson overloads run checkHeader first, so a header
 * mismatch throws before any JSON is produced. sheetRowCount counts the rows that the JSON would
 * hold.
 */
#include "sheetimport/SheetImport.h"

#include "sheetimport/Ascii.h"
#include "sheetimport/CellText.h"
#include "sheetimport/JsonRows.h"
#include "sheetimport/WorkbookFile.h"

namespace brindlo::sheet {

std::string chooseWorkbookFile(const std::function<std::optional<std::string>()>& showOpenDialog) {
    std::optional<std::string> path = showOpenDialog();
    if (!path)
        throw SheetImportError(kNoFileChosenMessage);
    // The extension is lowered before the comparison, so ".XLSX" is accepted.
    if (asciiLower(fileExtension(*path)) != ".xlsx")
        throw SheetImportError(kWrongExtensionMessage);
    return *path;
}

void loadWorkbook(SpreadsheetContent& control, const std::string& path, bool clearFirst,
                  const RowsRead& onRows) {
    if (clearFirst)
        control.clear();
    // Taken after the optional clear, so a failed load with clearFirst leaves the control empty.
    const std::shared_ptr<const Workbook> previous = control.workbook();
    try {
        control.setWorkbook(loadWorkbookFile(path, onRows));
    } catch (...) {
        // The control is restored only when it no longer holds `previous`, as when the change
        // callback threw after the new workbook was set. An unchanged control gets no extra
        // notification.
        if (control.workbook() != previous)
            control.setWorkbook(previous);
        throw;
    }
}

void checkHeader(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                 const platform::RegionalSettings& settings) {
    const CellTextWriter cellText(workbook, sheet, settings);
    std::string scratch;
    for (const SheetColumn& column : table) {
        // Row index 0 is the sheet's row 1. `scratch` gives the writer room for text it has to
        // build.
        const std::string_view header = cellText.text(sheet.findCell(0, column.columnIndex()), 0, scratch);
        // The first mismatch in table order throws, and later columns are not checked.
        if (asciiLower(header) != column.ComparedText)
            throw HeaderMismatch(column);
    }
}

namespace {

// The active sheet of the control; a control without a workbook reads as one empty sheet.
std::pair<const Workbook*, const Sheet*> activeSheetOf(const SpreadsheetContent& control) {
    // Built once on first use. It holds one blank sheet so callers never meet a null workbook.
    static const Workbook emptyWorkbook = [] {
        Workbook w;
        w.sheets.emplace_back();
        return w;
    }();
    const Workbook* workbook = control.workbook().get();
    if (!workbook || workbook->sheets.empty())
        workbook = &emptyWorkbook;
    // An out-of-range activeSheet falls back to the first sheet.
    const Sheet& sheet = workbook->activeSheet < workbook->sheets.size()
                             ? workbook->sheets[workbook->activeSheet]
                             : workbook->sheets[0];
    return {workbook, &sheet};
}

} // namespace

std::string sheetRowsToJson(const SpreadsheetContent& control, std::span<const SheetColumn> table,
                            const platform::RegionalSettings& settings) {
    const auto [workbook, sheet] = activeSheetOf(control);
    checkHeader(*workbook, *sheet, table, settings);
    return jsonRowArray(*workbook, *sheet, table, settings);
}

void sheetRowsToJson(const SpreadsheetContent& control, std::span<const SheetColumn> table,
                     const platform::RegionalSettings& settings, const JsonChunkSink& sink) {
    const auto [workbook, sheet] = activeSheetOf(control);
    checkHeader(*workbook, *sheet, table, settings);
    // The header check runs before the sink receives any piece, so a mismatch leaves the sink
    // untouched.
    writeJsonRowArray(*workbook, *sheet, table, settings, sink);
}

std::size_t sheetRowCount(const SpreadsheetContent& control) {
    const uint32_t rowEnd = activeSheetOf(control).second->rowExtent();
    // The header row is excluded: a rowExtent of 5 gives 4 rows, and a rowExtent of 0 or 1 gives
    // 0.
    return rowEnd > 1 ? rowEnd - 1 : 0;
}

} // namespace brindlo::sheet
