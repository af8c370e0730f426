/*
 * Writes a double as text: NAN, INF and zero get fixed texts, and every other value gets 15
 * significant digits. std::to_chars in scientific form supplies the digits and the exponent.
 * Trailing zeros are trimmed, and the digits are laid out in fixed notation for exponents -4..14,
 * scientific otherwise. numberText wraps appendNumberText.
 */
#include "sheetimport/NumberText.h"

#include <charconv>
#include <cmath>

namespace brindlo::sheet {

void appendNumberText(std::string& out, double value, std::string_view decimalSymbol) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) { // also -0
        out += '0';
        return;
    }

    // to_chars rounds the exact binary value correctly: "d.dddddddddddddde+XX", 15 significant digits.
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[15];
    int count = 0;
    // Collects the 15 digits without the point; for 1234.5 that is "123450000000000", with
    // exponent 3.
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p; // sign
    int exponent = 0;
    std::from_chars(p, result.ptr, exponent);
    if (negativeExponent)
        exponent = -exponent;
    // Trimming leaves "12345" here. At least one digit always stays.
    while (count > 1 && digits[count - 1] == '0')
        --count;

    if (negative)
        out += '-';
    if (exponent >= -4 && exponent <= 14) {
        if (exponent >= 0) {
            // Exponent 3 gives four whole digits, "1234", then the symbol and "5".
            const int whole = exponent + 1;
            for (int i = 0; i < whole; ++i)
                out += i < count ? digits[i] : '0';
            if (count > whole) {
                out += decimalSymbol;
                out.append(digits + whole, count - whole);
            }
        } else {
            out += '0';
            out += decimalSymbol;
            // For 0.00012 the exponent is -4: "0", the symbol, three zeros, then "12".
            out.append(size_t(-exponent - 1), '0');
            out.append(digits, count);
        }
        return;
    }
    // For 1e20 the output is "1E20"; for -1.5e-7 it is "-1.5E-7".
    out += digits[0];
    if (count > 1) {
        out += decimalSymbol;
        out.append(digits + 1, count - 1);
    }
    out += 'E';
    if (exponent < 0)
        out += '-';
    char exponentText[8];
    const auto e = std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(exponent));
    out.append(exponentText, e.ptr);
}

std::string numberText(double value, std::string_view decimalSymbol) {
    std::string out;
    appendNumberText(out, value, decimalSymbol);
    return out;
}

} // namespace brindlo::sheet
