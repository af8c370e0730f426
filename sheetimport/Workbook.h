#pragma once
// The in-memory form of a loaded workbook: a compact cell store that the reader fills and that the
// cell-text code, the JSON builder and the spreadsheet view read. Free of Qt.
//
// Sizes: a cell is 16 bytes; texts live once in the workbook's string pool and cells refer to them,
// so a million-row report of a dozen columns stays well under a gigabyte.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindlo::sheet {

inline constexpr uint32_t kMaxRows = 1048576;  // rows are 0 .. kMaxRows-1
inline constexpr uint32_t kMaxColumns = 16384; // columns are 0 .. kMaxColumns-1 (A .. XFD)

enum class CellType : uint8_t {
    Empty,   // no value (a cell listed for its style only, or a formula without a cached value)
    Number,  // `number`
    String,  // `text`: index into the string pool
    Boolean, // `boolean`
    Error,   // `text`: index of the error code ("#DIV/0!") in the string pool
};

enum CellFlags : uint8_t {
    HasFormula = 1, // the sheet's `formulas` map holds the formula text; the value is the cached result
};

struct Cell {
    union {
        double number;
        uint32_t text;
        bool boolean;
    };
    uint32_t style = 0;  // index into Workbook::cellFormats; 0 when the cell names none
    uint16_t column = 0; // 0-based
    CellType type = CellType::Empty;
    uint8_t flags = 0;

    Cell() : number(0) {}
};
static_assert(sizeof(Cell) == 16);

// A row that the file lists, with cells or only for its settings (height, style, hidden).
struct Row {
    uint32_t index = 0;     // 0-based row number
    uint32_t firstCell = 0; // index of its first cell in Sheet::cells
    uint32_t cellCount = 0;
};

struct Sheet {
    std::string name;
    bool showFormulas = false; // the sheet view shows formulas instead of their results
    std::vector<Row> rows;     // ascending `index`, no duplicates
    std::vector<Cell> cells;   // grouped by row in `rows` order; ascending `column` within a row
    // Formula text of each cell flagged HasFormula, keyed by formulaKey(row, column); the text as the
    // user reads it in the formula bar, beginning with "=". Index into the string pool.
    std::unordered_map<uint64_t, uint32_t> formulas;

    static constexpr uint64_t formulaKey(uint32_t row, uint32_t column) {
        return (uint64_t(row) << 14) | column;
    }

    std::span<const Cell> cellsOf(const Row& row) const {
        return {cells.data() + row.firstCell, row.cellCount};
    }
    const Row* findRow(uint32_t rowIndex) const;                    // null when the file does not list it
    const Cell* findCell(uint32_t rowIndex, uint32_t column) const; // null when the sheet holds none there
    // Number of rows up to and including the last held row; 0 for a sheet without rows.
    uint32_t rowExtent() const { return rows.empty() ? 0 : rows.back().index + 1; }
    uint32_t columnExtent() const; // one past the last column that holds a cell; 0 when none
};

// The letters of a 0-based column ("A", "Z", "AA", ... "XFD") and the reference of a cell ("B7").
std::string columnLetters(uint32_t column);
std::string cellReference(uint32_t row, uint32_t column);

// One entry of the styles part's cellXfs: what the cell-text rules need of a cell's style.
struct CellFormat {
    uint32_t numFmtId = 0;
    // The format code of a <numFmt> entry with this id, or empty when the workbook defines none
    // (then the id's built-in meaning applies). Index into the string pool; 0 is the empty string.
    uint32_t formatCode = 0;
};

class MemoryBudget;

class Workbook {
public:
    Workbook();

    std::vector<Sheet> sheets;
    size_t activeSheet = 0; // index into `sheets`
    bool date1904 = false;
    std::vector<CellFormat> cellFormats; // never empty: entry 0 is the General format

    std::string_view string(uint32_t index) const {
        const Span& s = m_spans[index];
        return {m_pool.data() + s.offset, s.length};
    }
    uint32_t addString(std::string_view text) {
        if (m_budget && (m_spans.size() == m_spans.capacity() || m_pool.capacity() - m_pool.size() < text.size()))
            [[unlikely]] makeRoomForString(text.size());
        m_spans.push_back({m_pool.size(), static_cast<uint32_t>(text.size())});
        m_pool.append(text);
        return static_cast<uint32_t>(m_spans.size() - 1);
    }
    // While a reader fills the workbook, every growth of its texts is charged to `budget` first (see
    // ReadBudget.h); null: none.
    void chargeStringsTo(MemoryBudget* budget);
    size_t stringCount() const { return m_spans.size(); }
    // Reserves room, for readers that know roughly how much text is coming (large reservations are
    // backed by huge pages where the system offers them).
    void reserveStrings(size_t count, size_t bytes);
    size_t memoryBytes() const; // rough size of the cell store, for benchmarks

    const Sheet& active() const { return sheets.at(activeSheet); }
    std::string_view formatCodeOf(const Cell& cell) const;
    uint32_t numFmtIdOf(const Cell& cell) const;

private:
    struct Span {
        uint64_t offset;
        uint32_t length;
    };
    void makeRoomForString(size_t length);

    std::string m_pool;
    std::vector<Span> m_spans;
    MemoryBudget* m_budget = nullptr;
};

// Raised when the content is not a workbook this program can read at all.
class UnsupportedFormat : public std::runtime_error {
public:
    UnsupportedFormat() : std::runtime_error("Unsupported document format") {}
};

// Raised when a workbook is damaged or exceeds the reader's limits; the message says what and where.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when reading a workbook would take more memory than reading may use on this machine, or a
// value is larger than any spreadsheet holds. The message is Romanian: "Fisierul <file> nu poate fi
// citit: <detail>.", or without the file's name when it is not known.
class WorkbookTooLarge : public ReadError {
public:
    explicit WorkbookTooLarge(std::string detail, std::string file = {})
        : ReadError(file.empty() ? "Registrul de calcul nu poate fi citit: " + detail + "."
                                 : "Fisierul " + file + " nu poate fi citit: " + detail + "."),
          m_detail(std::move(detail)) {}
    const std::string& detail() const { return m_detail; }

private:
    std::string m_detail;
};

} // namespace brindlo::sheet
