#pragma once
// Formula text helpers of the workbook reader.
#include <cstdint>
#include <string>
#include <string_view>

namespace brindlo::sheet {

// The text of a shared formula as seen from another cell: every relative A1 reference (cell, whole
// column in a column range, whole row in a row range) is moved by `rows` and `columns`; absolute parts
// ($A$1) stay. Quoted texts and sheet names, function names and defined names are left alone. A
// reference moved off the sheet becomes #REF!.
std::string shiftFormula(std::string_view formula, int64_t rows, int64_t columns);

} // namespace brindlo::sheet
