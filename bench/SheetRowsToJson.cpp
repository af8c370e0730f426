// Measures sheetRowsToJson on a Checkout report built in memory (no file, no reader): texts, amounts
// with a number format, counters and date-times, as the real reports hold them.
// Usage: brindlo-bench-rows-to-json [ROWS] [REPEAT]   (default 1,000,000 rows, 3 runs)
#include "checkout/CheckoutReportColumns.h"
#include "sheetimport/SheetImport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace brindlo::sheet;

// Builds a one-sheet workbook in memory with `rows` rows. Row 0 holds the eleven header texts and
// each later row holds eleven cells in columns 1 to 11, so the cell store ends with rows * 11
// cells.
static std::shared_ptr<Workbook> makeReport(uint32_t rows) {
    auto book = std::make_shared<Workbook>();
    book->cellFormats.push_back({22, 0});
    book->cellFormats.push_back({164, book->addString("#,##0.00")});
    Sheet sheet;
    sheet.name = "Report";
    // Every row adds exactly eleven cells, so reserving both vectors up front keeps push_back from
    // reallocating them while a million rows are built.
    sheet.cells.reserve(size_t(rows) * 11);
    sheet.rows.reserve(rows);
    // Appends one cell to the flat cell store and counts it in `row`. A Number cell keeps
    // `number`; any other type keeps the string index `text`. Cells must be added row after row,
    // since a row records only where its cells start and how many follow.
    auto add = [&](Row& row, uint16_t column, CellType type, double number, uint32_t text, uint32_t style) {
        Cell c;
        c.column = column;
        c.type = type;
        c.style = style;
        if (type == CellType::Number)
            c.number = number;
        else
            c.text = text;
        sheet.cells.push_back(c);
        ++row.cellCount;
    };
    const char* headers[] = {
        "Action Type", "Payment ID", "Holding Currency", "Breakdown Type",   "Holding Currency Amount",
        "UDF 2",       "UDF 3",      "Requested On UTC", "Processed On UTC", "Compania Aeriana",
        "Nr bilet"};
    // Texts shared by every data row are added once and their indices reused. The quotes in the
    // breakdown type and the non-ASCII letters of the airline name give the conversion text that
    // JSON must escape or carry as multi-byte UTF-8.
    const uint32_t capture = book->addString("Capture"), eur = book->addString("EUR"),
                   gross = book->addString("Gross \"fee\""),
                   airline = book->addString("Compania Aeriană Română");
    char buffer[64];
    for (uint32_t i = 0; i < rows; ++i) {
        // The row index, the position of the row's first cell in sheet.cells, and a cell count
        // that add raises to eleven.
        Row row{i, uint32_t(sheet.cells.size()), 0};
        if (i == 0) {
            for (uint16_t c = 0; c < 11; ++c)
                add(row, uint16_t(c + 1), CellType::String, 0, book->addString(headers[c]), 0);
        } else {
            // A date-time serial that advances seven seconds per row (i * 7 seconds over 86400 a
            // day). For example, row 2 gives 45000 + 14/86400, about 45000.000162.
            const double requested = 45000 + i * 7 / 86400.0;
            add(row, 1, CellType::String, 0, capture, 0);
            // Payment IDs, UDF 2 values and ticket numbers differ per row, so each adds a new
            // string. Row 5, for example, gives "pay_00000005_abcdefghijkl".
            std::snprintf(buffer, sizeof buffer, "pay_%08u_abcdefghijkl", i);
            add(row, 2, CellType::String, 0, book->addString(buffer), 0);
            add(row, 3, CellType::String, 0, eur, 0);
            add(row, 4, CellType::String, 0, gross, 0);
            // The amount grows by one cent per row (row 3 gives 1234.59) and carries style 2,
            // while the two date-times carry style 1.
            add(row, 5, CellType::Number, 1234.56 + i * 0.01, 0, 2);
            std::snprintf(buffer, sizeof buffer, "udf-%u", i);
            add(row, 6, CellType::String, 0, book->addString(buffer), 0);
            add(row, 7, CellType::Number, double(i), 0, 0);
            add(row, 8, CellType::Number, requested, 0, 1);
            // The processed time lies 0.001 day, 86.4 seconds, after the requested one.
            add(row, 9, CellType::Number, requested + 0.001, 0, 1);
            add(row, 10, CellType::String, 0, airline, 0);
            std::snprintf(buffer, sizeof buffer, "0571234%06u", i);
            add(row, 11, CellType::String, 0, book->addString(buffer), 0);
        }
        sheet.rows.push_back(row);
    }
    book->sheets.push_back(std::move(sheet));
    return book;
}

int main(int argc, char** argv) {
    // Optional arguments: the row count, then how many conversions to time.
    const uint32_t rows = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    SpreadsheetContent content;
    content.setWorkbook(makeReport(rows));
    const brindlo::platform::RegionalSettings romanian{",", "dd.MM.yyyy", "HH:mm:ss"};
    std::printf("cell store: %.0f MB\n", double(content.workbook()->memoryBytes()) / 1e6);
    // Each run converts the whole sheet again, printing the wall time from steady_clock and the
    // processor time from std::clock side by side.
    for (int run = 0; run < repeat; ++run) {
        const std::clock_t cpu0 = std::clock();
        const auto wall0 = std::chrono::steady_clock::now();
        const std::string json =
            sheetRowsToJson(content, brindlo::checkout::checkoutReportColumns(), romanian);
        const auto wall1 = std::chrono::steady_clock::now();
        const std::clock_t cpu1 = std::clock();
        std::printf("%u rows: wall %.3f s, cpu %.3f s, %zu bytes of JSON\n", rows,
                    std::chrono::duration<double>(wall1 - wall0).count(),
                    double(cpu1 - cpu0) / CLOCKS_PER_SEC, json.size());
    }
}
