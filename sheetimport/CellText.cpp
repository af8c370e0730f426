/*
 * Turns one sheet cell into its import text. The constructor classifies every cell format of the
 * workbook once, so per cell text() only indexes m_kinds by the cell's style. storedText() answers
 * the values the workbook already holds as text, and text() formats the rest into the caller's
 * scratch. When a date or time cannot be written, text() falls back to number text.
 */
#include "sheetimport/CellText.h"

#include "sheetimport/NumberText.h"

namespace brindlo::sheet {

CellTextWriter::CellTextWriter(const Workbook& workbook, const Sheet& sheet,
                               const platform::RegionalSettings& settings)
    : m_workbook(workbook), m_sheet(sheet), m_decimalSymbol(settings.decimalSymbol), m_dateTime(settings) {
    // There is one kind per cell format, in the same order, so a style indexes it directly; kindOf
    // reads a style past the end as a plain number.
    m_kinds.reserve(workbook.cellFormats.size());
    for (const CellFormat& format : workbook.cellFormats)
        m_kinds.push_back(classifyNumberFormat(format.numFmtId, workbook.string(format.formatCode)));
}

size_t CellTextWriter::maxFormattedLength() const {
    return std::max(kMaxNumberTextBytes + m_decimalSymbol.size(), m_dateTime.maxLength());
}

std::optional<std::string_view> CellTextWriter::storedText(const Cell* cell, uint32_t row) const {
    if (!cell)
        return std::string_view();
    // A formula cell whose formula text is not found falls through to its cached value below.
    if ((cell->flags & HasFormula) && m_sheet.showFormulas) {
        const auto it = m_sheet.formulas.find(Sheet::formulaKey(row, cell->column));
        if (it != m_sheet.formulas.end())
            return m_workbook.string(it->second);
    }
    switch (cell->type) {
    case CellType::Empty:
        return std::string_view();
    case CellType::String:
    case CellType::Error:
        return m_workbook.string(cell->text);
    case CellType::Boolean:
        return cell->boolean ? std::string_view("TRUE") : std::string_view("FALSE");
    case CellType::Number:
        break;
    }
    return std::nullopt;
}

std::string_view CellTextWriter::text(const Cell* cell, uint32_t row, std::string& scratch) const {
    if (const auto stored = storedText(cell, row))
        return *stored;
    scratch.clear();
    if (cell->flags & HasFormula) { // a formula's number is never read as a date or a time
        appendNumberText(scratch, cell->number, m_decimalSymbol);
        return scratch;
    }
    switch (kindOf(*cell)) {
    case NumberFormatKind::DateTime:
        if (m_dateTime.appendDateTime(scratch, cell->number, m_workbook.date1904))
            return scratch;
        break;
    case NumberFormatKind::TimeOfDay:
        if (m_dateTime.appendTimeOfDay(scratch, cell->number))
            return scratch;
        break;
    case NumberFormatKind::Number:
        break;
    }
    // Reached for a plain number format, and for a value the date or time writer refuses, such as
    // a negative value under a date format.
    scratch.clear();
    appendNumberText(scratch, cell->number, m_decimalSymbol);
    return scratch;
}

std::string CellTextWriter::text(const Cell* cell, uint32_t row) const {
    std::string scratch;
    return std::string(text(cell, row, scratch));
}

std::string cellText(const Workbook& workbook, const Sheet& sheet, uint32_t row, uint32_t column,
                     const platform::RegionalSettings& settings) {
    // Builds a writer on each call, and so classifies every cell format each time; code that reads
    // many cells keeps one CellTextWriter instead.
    return CellTextWriter(workbook, sheet, settings).text(sheet.findCell(row, column), row);
}

} // namespace brindlo::sheet
