/*
 * Builds zip archives in memory and assembles small SpreadsheetML workbook packages from
 * hand-written XML. makeWorkbook turns a MiniWorkbook into the content-types, relationship and
 * workbook parts plus one part per sheet, then hands the list to makeZip. makeZip writes the parts
 * through libzip into a growable buffer and returns its bytes. worksheet and sharedStrings produce
 * whole part texts that callers put into a MiniWorkbook.
 */
#include "tests/sheetimport/support/ZipParts.h"

#include <zip.h>

#include <stdexcept>

namespace brindlo::sheet::test {

std::string makeZip(const std::vector<ZipPart>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that libzip grows while writing the archive; its contents become the
    // result.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw std::runtime_error("zip: cannot create a buffer");
    // zip_close releases the source it wrote to; the extra reference keeps the buffer readable
    // afterwards, which is why every path ends in zip_source_free.
    zip_source_keep(buffer);
    // ZIP_TRUNCATE starts a new archive instead of parsing the empty buffer as an existing one.
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        throw std::runtime_error("zip: cannot open the buffer for writing");
    }
    for (const ZipPart& part : parts) {
        // The source points at part.content without copying it; the data is only read at
        // zip_close, while `parts` is still alive.
        zip_source_t* data = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
        zip_int64_t index = data ? zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add leaves a rejected source to the caller, so it is freed here.
            zip_source_free(data);
            zip_discard(archive);
            zip_source_free(buffer);
            throw std::runtime_error("zip: cannot add " + part.name);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }
    // All compression and writing happen here. On success the archive handle is gone; on failure
    // it still exists and must be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip: cannot write the archive");
    }
    std::string bytes;
    zip_stat_t st;
    // If the size cannot be read or the buffer cannot be opened, the result is an empty string
    // rather than an error.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(size_t(st.size));
        zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
        bytes.resize(n > 0 ? size_t(n) : 0);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

namespace {

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound to the r prefix for r:id attributes, and the stem of every relationship Type, e.g. kRel +
// "/worksheet".
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

std::string worksheet(const std::string& rows, const std::string& beforeData) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
           kMain + "\" xmlns:r=\"" + kRel + "\">" + beforeData + "<sheetData>" + rows +
           "</sheetData></worksheet>";
}

std::string sharedStrings(const std::vector<std::string>& items) {
    // count and uniqueCount both equal the number of items, so three items give count="3"
    // uniqueCount="3".
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"") + kMain +
                      "\" count=\"" + std::to_string(items.size()) + "\" uniqueCount=\"" +
                      std::to_string(items.size()) + "\">";
    for (const std::string& item : items)
        xml += item;
    return xml + "</sst>";
}

std::string makeWorkbook(const MiniWorkbook& wb) {
    // Only the .rels and .xml defaults and the workbook override are declared; worksheet, shared
    // strings and styles parts fall under application/xml.
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "</Types>";
    std::string rootRels =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRel +
        "/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    std::string book = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"") + kMain +
                       "\" xmlns:r=\"" + kRel + "\">" + wb.workbookInner + "<sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<ZipPart> parts;
    // Sheets are numbered from one: the second sheet gets sheetId="2", r:id="rIdSheet2" and the
    // part xl/worksheets/sheet2.xml, whose Target is relative to xl/.
    for (size_t i = 0; i < wb.sheets.size(); ++i) {
        std::string n = std::to_string(i + 1);
        book +=
            "<sheet name=\"" + wb.sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rIdSheet" + n + "\"/>";
        rels += "<Relationship Id=\"rIdSheet" + n + "\" Type=\"" + kRel +
                "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml", wb.sheets[i].xml, wb.stored});
    }
    book += "</sheets></workbook>";
    // An empty string leaves out both the part and its relationship.
    if (!wb.sharedStrings.empty()) {
        rels += std::string("<Relationship Id=\"rIdStrings\" Type=\"") + kRel +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.push_back({"xl/sharedStrings.xml", wb.sharedStrings, wb.stored});
    }
    if (!wb.styles.empty()) {
        rels += std::string("<Relationship Id=\"rIdStyles\" Type=\"") + kRel +
                "/styles\" Target=\"styles.xml\"/>";
        parts.push_back({"xl/styles.xml", wb.styles, wb.stored});
    }
    rels += "</Relationships>";
    // The four fixed parts go first, so the archive order is content types, root rels, workbook,
    // workbook rels, then sheets, shared strings and styles.
    parts.insert(parts.begin(), {{"[Content_Types].xml", types, wb.stored},
                                 {"_rels/.rels", rootRels, wb.stored},
                                 {"xl/workbook.xml", book, wb.stored},
                                 {"xl/_rels/workbook.xml.rels", rels, wb.stored}});
    return makeZip(parts);
}

} // namespace brindlo::sheet::test
