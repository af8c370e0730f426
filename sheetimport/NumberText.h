#pragma once
// The text of a number as the sheet import writes it: 15 significant digits, fixed notation for
// magnitudes from 0.0001 up to 15 digits before the point, scientific notation otherwise ("1E20",
// "-1.5E-7"), no trailing zeros, no digit grouping, the given decimal symbol.
#include <string>
#include <string_view>

namespace brindlo::sheet {

// Longest text appendNumberText writes, apart from the decimal symbol ("-1.23456789012345E-308").
inline constexpr size_t kMaxNumberTextBytes = 24;

void appendNumberText(std::string& out, double value, std::string_view decimalSymbol);
std::string numberText(double value, std::string_view decimalSymbol = ".");

} // namespace brindlo::sheet
