#pragma once
// The texts of the data grid's cells: as a QString, and as UTF-8 bytes for the grid's own caches.
#include "gridengine/GridTypes.h"
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QString>

#include <cmath>
#include <string>

namespace brindlo::grid {

// The text a cell shows (also used by the export, the clipboard and the filter row).
QString displayText(const pg::Column& column, std::size_t row, DisplayFormat format,
                    const platform::RegionalSettings& settings);
// Whether a column of that kind shown in that format is a number (right-aligned).
bool isNumeric(const pg::Column& column, DisplayFormat format);

// Whether a cell is blank: no column, null, or an empty text.
inline bool isBlankCell(const pg::Column* column, std::size_t row) {
    return !column || column->isNull(row) ||
           ((column->kind() == pg::FieldKind::Text || column->kind() == pg::FieldKind::Uuid) &&
            column->text(row).empty());
}

// Numbers that are not numbers (PostgreSQL's double precision holds NaN, Infinity and -Infinity) keep
// PostgreSQL's order and texts: -Infinity before every number, Infinity after, NaN after them all, and
// every NaN is one and the same value.
inline bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
// "NaN", "Infinity" or "-Infinity"; nullptr for a finite number.
inline const char* nonFiniteText(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}

// Appends the text of one cell to `out` (nothing for a null).
void appendDisplayText(std::string& out, const pg::Column& column, std::size_t row, DisplayFormat format,
                       const platform::RegionalSettings& settings);

// A number written as plain decimal digits ("-1234.5", at most 11 decimals) in the amount format
// "#,###0.00#########" of the settings ("-1.234,50"); digits alone with the grouping symbol ("1.234").
void appendAmountDecimal(std::string& out, std::string_view plainDecimal,
                         const platform::RegionalSettings& settings);
void appendGroupedDigits(std::string& out, std::string_view digits,
                         const platform::RegionalSettings& settings);

} // namespace brindlo::grid
