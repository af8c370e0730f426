// Loads a workbook with the reader and prints what it holds: a quick check and the reader-only
// benchmark. Usage: brindlo-load-workbook [--dump] [--repeat N] FILE
#include "sheetimport/WorkbookFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace brindlo::sheet;

// Prints every sheet, row and cell of a loaded workbook. Text and error cells both resolve their
// text through book.string, and formula text is looked up by Sheet::formulaKey of row and column.
static void dump(const Workbook& book) {
    std::printf("date1904=%d active=%zu formats=%zu strings=%zu\n", book.date1904, book.activeSheet,
                book.cellFormats.size(), book.stringCount());
    for (const Sheet& sheet : book.sheets) {
        std::printf("sheet \"%s\" showFormulas=%d rows=%zu cells=%zu\n", sheet.name.c_str(),
                    sheet.showFormulas, sheet.rows.size(), sheet.cells.size());
        for (const Row& row : sheet.rows) {
            // Row indices are stored zero-based and printed one-based, so index 0 shows as "row
            // 1".
            std::printf("  row %u%s\n", row.index + 1, row.cellCount ? "" : " (no cells)");
            for (const Cell& c : sheet.cellsOf(row)) {
                // %.*s with an explicit length is used because formatCodeOf yields a sized view
                // that need not end in a null.
                std::printf("    col %u style %u (fmt %u \"%.*s\"): ", c.column, c.style, book.numFmtIdOf(c),
                            int(book.formatCodeOf(c).size()), book.formatCodeOf(c).data());
                switch (c.type) {
                case CellType::Empty:
                    std::printf("empty");
                    break;
                case CellType::Number:
                    // %.17g prints enough digits to tell any two doubles apart.
                    std::printf("number %.17g", c.number);
                    break;
                case CellType::String:
                    std::printf("text \"%s\"", std::string(book.string(c.text)).c_str());
                    break;
                case CellType::Boolean:
                    std::printf("boolean %d", c.boolean);
                    break;
                case CellType::Error:
                    std::printf("error %s", std::string(book.string(c.text)).c_str());
                    break;
                }
                // at() throws if a cell flagged HasFormula has no entry, and that exception
                // reaches main's catch and exits with 1.
                if (c.flags & HasFormula)
                    std::printf(
                        "  formula %s",
                        std::string(book.string(sheet.formulas.at(Sheet::formulaKey(row.index, c.column))))
                            .c_str());
                std::printf("\n");
            }
        }
    }
}

int main(int argc, char** argv) {
    bool doDump = false;
    int repeat = 1;
    const char* path = nullptr;
    // Any argument that is not an option becomes the path, so the last one wins; a trailing
    // "--repeat" with no count is itself taken as the path.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dump"))
            doDump = true;
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: %s [--dump] [--repeat N] FILE\n", argv[0]);
        // Exit codes are 2 for bad usage, 1 for a load error and 0 otherwise.
        return 2;
    }
    try {
        // A repeat count of zero or below, or one atoi cannot parse, loads nothing and still exits
        // 0.
        for (int i = 0; i < repeat; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            auto book = loadWorkbookFile(path);
            // Only loadWorkbookFile is timed; counting cells and dumping are not.
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            size_t cells = 0;
            for (const Sheet& sh : book->sheets)
                cells += sh.cells.size();
            std::fprintf(stderr, "loaded in %.3f s: %zu sheets, %zu cells, ~%.1f MB\n", s,
                         book->sheets.size(), cells, book->memoryBytes() / 1e6);
            // The dump runs only after the last load, so it is printed once and never sits between
            // timed loads.
            if (doDump && i == repeat - 1)
                dump(*book);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
