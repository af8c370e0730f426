#pragma once
// Writes zip packages from hand-written parts, for tests (and the fuzzer) that need workbooks no
// spreadsheet producer writes: odd part names, missing parts, prefixes, damaged content.
#include <string>
#include <vector>

namespace brindlo::sheet::test {

struct ZipPart {
    std::string name;
    std::string content;
    bool stored = false; // true: no compression
};

// The bytes of a zip archive holding `parts` in the given order.
std::string makeZip(const std::vector<ZipPart>& parts);

// A small workbook package: [Content_Types].xml, _rels/.rels, xl/workbook.xml with its relationships,
// and the parts below (each left out when empty).
struct MiniWorkbook {
    struct SheetPart {
        std::string name;
        std::string xml; // the whole worksheet part (see worksheet())
    };
    std::vector<SheetPart> sheets;
    std::string sharedStrings; // whole part, or empty for none
    std::string styles;        // whole part, or empty for none
    std::string
        workbookInner;   // extra elements of <workbook> before <sheets>, e.g. <workbookPr date1904="1"/>
    bool stored = false; // write every part without compression
};
std::string makeWorkbook(const MiniWorkbook& workbook);

// A worksheet part whose <sheetData> holds `rows`; `beforeData` goes before <sheetData> (sheetViews).
std::string worksheet(const std::string& rows, const std::string& beforeData = {});
// A shared strings part with the given <si> items (already XML).
std::string sharedStrings(const std::vector<std::string>& items);

} // namespace brindlo::sheet::test
