// brindlo-cli: the sheet import from the command line, for scripts, checks and benchmarks.
//
//   brindlo-cli sheet2json --table checkout|airline FILE
//       Runs the import as the windows do (extension check, load, header check, rows to JSON) with the
//       system's regional settings and prints the JSON row array and one line feed. On failure the
//       message, exactly as raised, is the last line on stderr and the exit code is 1.
//   brindlo-cli cells FILE [--sheet NAME]
//       One line per cell of the active (or named) sheet whose cell text is not empty, in row then
//       column order: the reference (B7), a tab, and the cell text as a JSON string.
//
// Wrong arguments print the usage and exit with code 2.
#include "airline/AirlineInvoiceColumns.h"
#include "checkout/CheckoutReportColumns.h"
#include "platform/RegionalSettings.h"
#include "sheetimport/CellText.h"
#include "sheetimport/JsonRows.h"
#include "sheetimport/SheetImport.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace brindlo;

namespace {

constexpr const char* kUsage = "usage: brindlo-cli sheet2json --table checkout|airline FILE\n"
                               "       brindlo-cli cells FILE [--sheet NAME]\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits the arguments after the command into options (--name value) and positional arguments.
struct Arguments {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;

    Arguments(int argc, char** argv, std::initializer_list<std::string_view> known) {
        for (int i = 2; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg.size() > 2 && arg.substr(0, 2) == "--") {
                bool isKnown = false;
                for (std::string_view k : known)
                    isKnown = isKnown || k == arg;
                if (!isKnown)
                    throw UsageError("unknown option " + std::string(arg));
                if (i + 1 >= argc)
                    throw UsageError("option " + std::string(arg) + " needs a value");
                options.emplace_back(std::string(arg), argv[++i]);
            } else {
                positional.emplace_back(arg);
            }
        }
    }
    std::optional<std::string> option(std::string_view name) const {
        std::optional<std::string> value;
        for (const auto& [n, v] : options)
            if (n == name) {
                if (value)
                    throw UsageError("option " + n + " given twice");
                value = v;
            }
        return value;
    }
    const std::string& file() const {
        if (positional.size() != 1)
            throw UsageError("expected exactly one FILE");
        return positional.front();
    }
};

void writeOut(std::string_view text, std::string_view end = {}) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        (!end.empty() && std::fwrite(end.data(), 1, end.size(), stdout) != end.size()) ||
        std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write to standard output");
}

int sheetToJson(const Arguments& args) {
    const std::optional<std::string> tableName = args.option("--table");
    std::span<const sheet::SheetColumn> table;
    if (tableName == "checkout")
        table = checkout::checkoutReportColumns();
    else if (tableName == "airline")
        table = airline::airlineInvoiceColumns();
    else
        throw UsageError("--table must be checkout or airline");
    const std::string& file = args.file();

    const std::string path = sheet::chooseWorkbookFile([&] { return std::optional<std::string>(file); });
    sheet::SpreadsheetContent control;
    sheet::loadWorkbook(control, path, true);
    // The same text the import hands to the database, passed on piece by piece as it is built: a
    // preview need not hold hundreds of megabytes. Only the header check can fail, before any output.
    sheet::sheetRowsToJson(control, table, platform::systemRegionalSettings(), [](std::string_view chunk) {
        if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size())
            throw std::runtime_error("cannot write to standard output");
    });
    writeOut("\n");
    return 0;
}

int listCells(const Arguments& args) {
    const std::optional<std::string> sheetName = args.option("--sheet");
    const std::string& file = args.file();

    sheet::SpreadsheetContent control;
    sheet::loadWorkbook(control, file, true);
    const sheet::Workbook& workbook = *control.workbook();
    const sheet::Sheet* chosen = nullptr;
    if (sheetName) {
        for (const sheet::Sheet& s : workbook.sheets)
            if (s.name == *sheetName)
                chosen = &s;
        if (!chosen)
            throw std::runtime_error("The workbook has no sheet named \"" + *sheetName + "\"");
    } else {
        if (workbook.sheets.empty())
            return 0;
        chosen = &workbook.sheets[workbook.activeSheet < workbook.sheets.size() ? workbook.activeSheet : 0];
    }

    const sheet::CellTextWriter cellText(workbook, *chosen, platform::systemRegionalSettings());
    std::string out;
    std::string scratch;
    for (const sheet::Row& row : chosen->rows) {
        for (const sheet::Cell& cell : chosen->cellsOf(row)) {
            const std::string_view text = cellText.text(&cell, row.index, scratch);
            if (text.empty())
                continue;
            out += sheet::cellReference(row.index, cell.column);
            out += '\t';
            sheet::appendJsonString(out, text);
            out += '\n';
        }
    }
    writeOut(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "sheet2json")
            return sheetToJson(Arguments(argc, argv, {"--table"}));
        if (command == "cells")
            return listCells(Arguments(argc, argv, {"--sheet"}));
        throw UsageError(command.empty() ? "no command given" : "unknown command " + std::string(command));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "brindlo-cli: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
