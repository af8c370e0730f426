/*
 * Implements the cell store's lookups and the workbook's string pool. Sheets keep rows sorted by
 * index and cells sorted by column within each row, so lookups are binary searches. Texts are
 * appended to one pool string and addressed by span index. While a MemoryBudget is attached
 * through chargeStringsTo, addString first makes room through makeRoomForString. The constructor
 * makes string 0 the empty text and adds one default cell format, so index 0 is always valid for
 * both.
 */
#include "sheetimport/Workbook.h"

#include "platform/MemoryAdvice.h"
#include "sheetimport/ReadBudget.h"

#include <algorithm>

namespace brindlo::sheet {

const Row* Sheet::findRow(uint32_t rowIndex) const {
    // Relies on rows being sorted by index without duplicates. lower_bound lands on the first row
    // not below rowIndex, and that row is a hit only if its index matches.
    auto it = std::lower_bound(rows.begin(), rows.end(), rowIndex,
                               [](const Row& r, uint32_t i) { return r.index < i; });
    return it != rows.end() && it->index == rowIndex ? &*it : nullptr;
}

const Cell* Sheet::findCell(uint32_t rowIndex, uint32_t column) const {
    const Row* row = findRow(rowIndex);
    if (!row)
        return nullptr;
    auto rc = cellsOf(*row);
    auto it = std::lower_bound(rc.begin(), rc.end(), column,
                               [](const Cell& c, uint32_t col) { return c.column < col; });
    return it != rc.end() && it->column == column ? &*it : nullptr;
}

uint32_t Sheet::columnExtent() const {
    uint32_t extent = 0;
    for (const Row& r : rows)
        if (r.cellCount)
            extent = std::max<uint32_t>(extent, cells[r.firstCell + r.cellCount - 1].column + 1u);
    return extent;
}

std::string columnLetters(uint32_t column) {
    std::string letters;
    // Bijective base 26. For column 27, n=28 gives 'B' (27%26=1), then n=27/26=1 gives 'A' in
    // front, so the result is "AB".
    for (uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

std::string cellReference(uint32_t row, uint32_t column) {
    // Widening to 64 bits keeps row+1 from wrapping for the largest uint32_t.
    return columnLetters(column) + std::to_string(uint64_t(row) + 1);
}

Workbook::Workbook() {
    addString({}); // string 0 is the empty text
    cellFormats.push_back({});
}

void Workbook::chargeStringsTo(MemoryBudget* budget) {
    m_budget = budget;
    if (m_budget)
        m_budget->charge(m_pool.capacity() + m_spans.capacity() * sizeof(Span),
                         [] { return std::string("textele lui nu au loc"); });
}

void Workbook::makeRoomForString(size_t length) {
    auto describe = [&] {
        return "textele lui sunt prea multe (" + groupedNumber(m_spans.size()) + " texte citite, " +
               megabytes(m_pool.size()) + ")";
    };
    // Reached from addString only when the span list is full or the pool lacks room for `length`
    // bytes. Room is asked of the budget before push_back or append would reallocate.
    m_budget->roomForOne(m_spans, describe);
    if (m_pool.capacity() - m_pool.size() < length)
        m_budget->grow(m_pool, m_pool.size() + length, describe);
}

void Workbook::reserveStrings(size_t count, size_t bytes) {
    if (m_budget) {
        m_budget->reserveHint(m_spans, count);
        m_budget->reserveHint(m_pool, bytes);
    } else {
        m_spans.reserve(count);
        m_pool.reserve(bytes);
    }
    platform::adviseHugePages(m_spans.data(), m_spans.capacity() * sizeof(Span));
    platform::adviseHugePages(m_pool.data(), m_pool.capacity());
}

size_t Workbook::memoryBytes() const {
    size_t n = m_pool.capacity() + m_spans.capacity() * sizeof(Span);
    for (const Sheet& s : sheets)
        n += s.cells.capacity() * sizeof(Cell) + s.rows.capacity() * sizeof(Row) + s.formulas.size() * 32;
    return n;
}

std::string_view Workbook::formatCodeOf(const Cell& cell) const {
    // A style index at or beyond cellFormats yields empty text instead of reading out of range.
    // numFmtIdOf below follows the same rule and returns 0.
    return cell.style < cellFormats.size() ? string(cellFormats[cell.style].formatCode) : std::string_view();
}

uint32_t Workbook::numFmtIdOf(const Cell& cell) const {
    return cell.style < cellFormats.size() ? cellFormats[cell.style].numFmtId : 0;
}

} // namespace brindlo::sheet
