#pragma once
// Letter case of the ASCII letters only: workbook part names, relationship types, format codes,
// file extensions and headers compare with A-Z and a-z alike and every other character unchanged.
#include <string>
#include <string_view>

namespace brindlo::sheet {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

constexpr bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace brindlo::sheet
