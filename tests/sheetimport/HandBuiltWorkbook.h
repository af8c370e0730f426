/*
 * Collects cells in a map ordered by zero-based row and column, along with the set of rows to
 * list, while strings and cell formats go straight into one shared Workbook. build() then lays the
 * cells out row by row into a single sheet named Sheet1. Every value setter goes through parse()
 * and cell(), so a reference written twice updates the same cell. formula() only flags a cell
 * whose value some other setter gives. Calling build() again appends another sheet to the same
 * workbook.
 */
#pragma once
// Builds small workbooks in memory for tests of the cell texts and the JSON rows.
#include "sheetimport/Workbook.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace brindlo::sheet::test {

class HandBuiltWorkbook {
public:
    HandBuiltWorkbook() : m_workbook(std::make_shared<Workbook>()) {}

    // A cell format (index for the `style` arguments): a built-in id, or a custom code.
    uint32_t format(uint32_t numFmtId, std::string_view code = {}) {
        // The returned index is the position of the entry just pushed, so formats are numbered in
        // the order they are made; an empty code stores string index 0.
        m_workbook->cellFormats.push_back({numFmtId, code.empty() ? 0u : m_workbook->addString(code)});
        return uint32_t(m_workbook->cellFormats.size() - 1);
    }

    HandBuiltWorkbook& text(std::string_view ref, std::string_view value, uint32_t style = 0) {
        Cell& c = cell(ref, style);
        c.type = CellType::String;
        c.text = m_workbook->addString(value);
        return *this;
    }
    HandBuiltWorkbook& number(std::string_view ref, double value, uint32_t style = 0) {
        Cell& c = cell(ref, style);
        c.type = CellType::Number;
        c.number = value;
        return *this;
    }
    HandBuiltWorkbook& boolean(std::string_view ref, bool value) {
        // Booleans and errors always get style 0.
        Cell& c = cell(ref, 0);
        c.type = CellType::Boolean;
        c.boolean = value;
        return *this;
    }
    HandBuiltWorkbook& error(std::string_view ref, std::string_view code) {
        Cell& c = cell(ref, 0);
        c.type = CellType::Error;
        c.text = m_workbook->addString(code);
        return *this;
    }
    HandBuiltWorkbook& styleOnly(std::string_view ref, uint32_t style) {
        cell(ref, style);
        return *this;
    }
    // Turns the cell at `ref` (already given its cached value, or none) into a formula.
    HandBuiltWorkbook& formula(std::string_view ref, std::string_view formulaText) {
        // Unlike cell(), this leaves the style alone, so formula() can follow text() or number()
        // on the same ref without undoing its style. The formula text is kept apart under
        // Sheet::formulaKey and copied into the sheet by build().
        const auto [row, column] = parse(ref);
        Cell& c = m_cells[{row, column}];
        c.column = uint16_t(column);
        m_rows.insert(row);
        c.flags |= HasFormula;
        m_formulas[Sheet::formulaKey(row, column)] = m_workbook->addString(formulaText);
        return *this;
    }
    // A row the file lists without cells (only for its height or style); 1-based.
    HandBuiltWorkbook& listedRow(uint32_t rowNumber) {
        // Stored zero-based like parse() results, so listedRow(6) adds row index 5; build() gives
        // it a Row with no cells.
        m_rows.insert(rowNumber - 1);
        return *this;
    }
    HandBuiltWorkbook& showFormulas() {
        m_showFormulas = true;
        return *this;
    }
    HandBuiltWorkbook& date1904() {
        m_workbook->date1904 = true;
        return *this;
    }

    std::shared_ptr<Workbook> build() {
        Sheet sheet;
        sheet.name = "Sheet1";
        sheet.showFormulas = m_showFormulas;
        sheet.formulas = m_formulas;
        auto it = m_cells.begin();
        for (uint32_t row : m_rows) {
            // Row holds the zero-based row, the index of its first cell in sheet.cells, and a
            // count that the loop below fills in.
            Row r{row, uint32_t(sheet.cells.size()), 0};
            // m_cells is ordered by row then column, and m_rows ascends, so one iterator shared
            // across rows hands each row its cells in column order. A row added only by
            // listedRow() matches none and keeps count 0.
            for (; it != m_cells.end() && it->first.first == row; ++it, ++r.cellCount)
                sheet.cells.push_back(it->second);
            sheet.rows.push_back(r);
        }
        m_workbook->sheets.push_back(std::move(sheet));
        return m_workbook;
    }

    static std::pair<uint32_t, uint32_t> parse(std::string_view ref) {
        uint32_t column = 0;
        size_t i = 0;
        // Only capital letters are read as the column: "AA10" gives column 1*26+1 = 27 and row 10,
        // returned zero-based as {9, 26}.
        for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
            column = column * 26 + uint32_t(ref[i] - 'A' + 1);
        uint32_t row = 0;
        for (; i < ref.size(); ++i)
            row = row * 10 + uint32_t(ref[i] - '0');
        return {row - 1, column - 1};
    }

private:
    // Resets the style on every call, so the last setter to touch a ref decides its style.
    Cell& cell(std::string_view ref, uint32_t style) {
        const auto [row, column] = parse(ref);
        Cell& c = m_cells[{row, column}];
        c.column = uint16_t(column);
        c.style = style;
        m_rows.insert(row);
        return c;
    }

    std::shared_ptr<Workbook> m_workbook;
    // Keyed by zero-based (row, column), so iteration runs row by row, left to right.
    std::map<std::pair<uint32_t, uint32_t>, Cell> m_cells;
    // Zero-based rows to emit: those holding cells plus those added by listedRow().
    std::set<uint32_t> m_rows;
    // Copied whole into the sheet by build().
    std::unordered_map<uint64_t, uint32_t> m_formulas;
    bool m_showFormulas = false;
};

} // namespace brindlo::sheet::test
