// sheet2json and cells: the sheet import on the command line, without a database.
#include "airline/AirlineInvoiceColumns.h"
#include "checkout/CheckoutReportColumns.h"
#include "cli/CliCommands.h"
#include "platform/RegionalSettings.h"
#include "sheetimport/CellText.h"
#include "sheetimport/JsonRows.h"
#include "sheetimport/SheetImport.h"

#include <cstdio>
#include <stdexcept>

namespace brindlo::cli {

namespace {

// The --table option is resolved before FILE is read, so a wrong or absent option is a usage error
// whatever the file is; an absent option equals neither name and falls through to the throw.
int sheetToJson(const Arguments& args) {
    const std::optional<std::string> tableName = args.value("--table");
    std::span<const sheet::SheetColumn> table;
    if (tableName == "checkout")
        table = checkout::checkoutReportColumns();
    else if (tableName == "airline")
        table = airline::airlineInvoiceColumns();
    else
        throw UsageError("--table must be checkout or airline");
    const std::string& file = args.single("FILE");

    // FILE goes through the same extension check as the import windows, and the path it returns,
    // not FILE itself, is the one loaded.
    const std::string path = sheet::chooseWorkbookFile([&] { return std::optional<std::string>(file); });
    sheet::SpreadsheetContent control;
    sheet::loadWorkbook(control, path, true);
    // The same text the import hands to the database, passed on piece by piece as it is built: a
    // preview need not hold hundreds of megabytes. Only the header check can fail, before any output.
    sheet::sheetRowsToJson(control, table, platform::systemRegionalSettings(),
                           [](std::string_view chunk) { writeOut(chunk); });
    // The streamed array is followed by exactly one line feed.
    writeOut("\n");
    return kSuccess;
}

int listCells(const Arguments& args) {
    const std::optional<std::string> sheetName = args.value("--sheet");
    const std::string& file = args.single("FILE");

    sheet::SpreadsheetContent control;
    sheet::loadWorkbook(control, file, true);
    const sheet::Workbook& workbook = *control.workbook();
    const sheet::Sheet* chosen = nullptr;
    if (sheetName) {
        // The scan never stops early, so when two sheets share the name, the last one is printed.
        for (const sheet::Sheet& s : workbook.sheets)
            if (s.name == *sheetName)
                chosen = &s;
        if (!chosen)
            throw std::runtime_error("The workbook has no sheet named \"" + *sheetName + "\"");
    } else {
        // With no sheets and no --sheet, nothing is printed and the command succeeds.
        if (workbook.sheets.empty())
            return kSuccess;
        // An active index past the end falls back to the first sheet: activeSheet 3 in a workbook
        // of two sheets prints sheet 0.
        chosen = &workbook.sheets[workbook.activeSheet < workbook.sheets.size() ? workbook.activeSheet : 0];
    }

    const sheet::CellTextWriter cellText(workbook, *chosen, platform::systemRegionalSettings());
    std::string out;
    // scratch is handed to every text() call and kept across the loop; each returned view is
    // appended to out before the next call is made.
    std::string scratch;
    for (const sheet::Row& row : chosen->rows) {
        for (const sheet::Cell& cell : chosen->cellsOf(row)) {
            const std::string_view text = cellText.text(&cell, row.index, scratch);
            if (text.empty())
                continue;
            // The row index and the cell's column make a reference such as B7.
            out += sheet::cellReference(row.index, cell.column);
            out += '\t';
            sheet::appendJsonString(out, text);
            out += '\n';
        }
    }
    // The whole listing is built in memory and written in one call.
    writeOut(out);
    return kSuccess;
}

} // namespace

std::vector<Command> sheetCommands() {
    return {
        {"sheet2json",
         "--table checkout|airline FILE",
         "print the JSON row array an import would hand to the database",
         "Runs the import as the windows do (extension check, load, header check, rows to JSON) with\n"
         "the system's regional settings and prints the JSON row array and one line feed.\n",
         {{"--table", true, "checkout|airline", "the column table to check the header against"}},
         false,
         sheetToJson},
        {"cells",
         "FILE [--sheet NAME]",
         "print the cell texts of a sheet",
         "One line per cell of the active (or named) sheet whose cell text is not empty, in row then\n"
         "column order: the reference (B7), a tab, and the cell text as a JSON string.\n",
         {{"--sheet", true, "NAME", "the sheet to print instead of the active one"}},
         false,
         listCells},
    };
}

} // namespace brindlo::cli
