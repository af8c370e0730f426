// libFuzzer target aimed at the XML readers: the input is split at "\n@@\n" into a worksheet part,
// a shared strings part, a styles part and extra workbook elements, which are packed into a zip
// (stored, so the mutations reach the XML as they are) and read like any workbook.
#include "fuzz/FuzzWalk.h"
#include "tests/sheetimport/support/ZipParts.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace brindlo::sheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    for (int i = 0; i < 4; ++i) {
        size_t cut = i < 3 ? input.find("\n@@\n") : std::string_view::npos;
        parts[i] = std::string(input.substr(0, cut));
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4);
    }
    test::MiniWorkbook wb;
    wb.stored = true;
    wb.sheets.push_back({"Sheet1", parts[0]});
    wb.sharedStrings = parts[1];
    wb.styles = parts[2];
    wb.workbookInner = parts[3];
    fuzz::readAndWalk(test::makeWorkbook(wb));
    return 0;
}
