// Reading a workbook and walking every cell, shared by the fuzz targets. Any crash, sanitizer report,
// hang or runaway allocation is a finding; ReadError and UnsupportedFormat are expected outcomes.
#include "fuzz/FuzzWalk.h"
#include "sheetimport/CellText.h"
#include "sheetimport/JsonRows.h"
#include "sheetimport/XlsxReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

using namespace brindlo::sheet;

namespace {

// Builds thirteen columns, A to M, once on the first call and returns the same array on every
// later call. Each column gives its lower-case letter as both of its two text fields. jsonRowArray
// gets this array, so each JSON row has up to thirteen fields.
const std::array<SheetColumn, 13>& allColumns() {
    static const std::array<SheetColumn, 13> columns = [] {
        std::array<SheetColumn, 13> c{};
        static const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
        for (int i = 0; i < 13; ++i)
            c[size_t(i)] = SheetColumn{char('A' + i), keys[i], keys[i], " Coloana"};
        return c;
    }();
    return columns;
}

} // namespace

void brindlo::sheet::fuzz::readAndWalk(std::string_view bytes) {
    std::shared_ptr<Workbook> book;
    // Only these two exceptions count as expected results of a bad input. Any other exception
    // leaves readAndWalk, and the fuzzer reports it.
    try {
        // The third argument is 512 << 20 = 536,870,912 bytes.
        book = readXlsx(bytes, {}, uint64_t(512) << 20); // within the fuzzer's memory limit
    } catch (const UnsupportedFormat&) {
        return;
    } catch (const ReadError&) {
        return;
    }
    // A read that succeeds must give at least one sheet and an active sheet index inside the list.
    // __builtin_trap aborts the process, so the fuzzer records the input as a crash.
    if (book->sheets.empty() || book->activeSheet >= book->sheets.size())
        __builtin_trap();
    brindlo::platform::RegionalSettings settings;
    size_t total = 0;
    std::string scratch;
    for (const Sheet& sheet : book->sheets) {
        CellTextWriter writer(*book, sheet, settings);
        uint32_t previous = 0;
        // A flag is needed here, not a test on previous, because the first row may have index 0.
        bool first = true;
        for (const Row& row : sheet.rows) {
            if (!first && row.index <= previous)
                __builtin_trap(); // rows must ascend
            first = false;
            previous = row.index;
            // The row's cell range is summed in size_t and must end inside sheet.cells before
            // cellsOf reads it.
            if (size_t(row.firstCell) + row.cellCount > sheet.cells.size())
                __builtin_trap();
            // This starts at -1 so that a first cell in column 0 passes the ascending check.
            int lastColumn = -1;
            for (const Cell& cell : sheet.cellsOf(row)) {
                if (int(cell.column) <= lastColumn || cell.column >= kMaxColumns)
                    __builtin_trap(); // cells must ascend within a row
                lastColumn = cell.column;
                // String and error cells hold an index into the book's strings in text, and it
                // must be below stringCount.
                if ((cell.type == CellType::String || cell.type == CellType::Error) &&
                    cell.text >= book->stringCount())
                    __builtin_trap();
                if (cell.flags & HasFormula) {
                    auto it = sheet.formulas.find(Sheet::formulaKey(row.index, cell.column));
                    if (it == sheet.formulas.end() || it->second >= book->stringCount())
                        __builtin_trap();
                }
                // scratch is reused for every cell, and only the length of the result is kept.
                total += writer.text(&cell, row.index, scratch).size();
            }
        }
        // Only sheets whose rowExtent is at most 20,000 are turned into JSON, which keeps the
        // output and the time spent on one input bounded.
        if (sheet.rowExtent() <= 20000)
            total += jsonRowArray(*book, sheet, allColumns(), settings).size();
    }
    // total is read here, so the text and JSON built above are used by the program.
    if (total == size_t(-1))
        __builtin_trap();
}
