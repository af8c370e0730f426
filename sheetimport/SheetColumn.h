#pragma once
// One entry of an import's column table: which workbook column, what its header must read, the key of
// its member in every row object, and the message raised when the header differs.
#include <string_view>

namespace brindlo::sheet {

struct SheetColumn {
    char Letter;                   // 'A' is the first column of the sheet
    std::string_view ComparedText; // the header with its capitals A-Z made small; lower case
    std::string_view JsonKey;
    std::string_view Message; // begins with one blank

    constexpr unsigned columnIndex() const { return unsigned(Letter - 'A'); }
};

} // namespace brindlo::sheet
