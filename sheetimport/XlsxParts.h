#pragma once
// The small parts of an Office Open XML package (relationships, content types, workbook, styles),
// parsed with expat. Internal to the reader.
#include "sheetimport/Workbook.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::sheet::xlsx {

struct Relationship {
    std::string id;
    std::string type;   // last path segment of the type URI ("worksheet", "officeDocument", ...)
    std::string target; // resolved part name, without a leading slash; empty for external targets
};

struct SheetEntry {
    std::string name;
    std::string relationshipId;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    uint32_t activeTab = 0;
    bool date1904 = false;
};

struct StylesPart {
    std::vector<uint32_t> xfNumFmtIds;                     // cellXfs, in order
    std::vector<std::pair<uint32_t, std::string>> numFmts; // custom formats: id, code
};

// The relationships part that belongs to `sourcePart` ("" for the package itself).
std::string relationshipsPartOf(std::string_view sourcePart);
// Resolves a relationship target against the part that holds the relationship.
std::string resolveTarget(std::string_view sourcePart, std::string_view target);

std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view partName,
                                             std::string_view sourcePart);
// The part name of the main workbook part according to [Content_Types].xml, or empty.
std::string workbookFromContentTypes(std::string_view xml);
// The main workbook part. Throws UnsupportedFormat when its root element is not <workbook> (the package
// is another kind of Office document).
WorkbookPart parseWorkbook(std::string_view xml, std::string_view partName);
StylesPart parseStyles(std::string_view xml, std::string_view partName);

} // namespace brindlo::sheet::xlsx
