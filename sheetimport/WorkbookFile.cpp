#include "sheetimport/WorkbookFile.h"

#include "platform/SharedFileRead.h"
#include "sheetimport/Ascii.h"
#include "sheetimport/ReadBudget.h"
#include "sheetimport/XlsxReader.h"

#include <stdexcept>

namespace brindlo::sheet {

std::string fileExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return path.substr(dot);
}

namespace {

using Reader = std::shared_ptr<Workbook> (*)(std::string_view, const RowsRead&, uint64_t memoryLimit);

struct Format {
    const char* extension;
    Reader read;
    bool (*accepts)(std::string_view content); // judges the content by its first bytes
};

bool looksLikeZip(std::string_view content) {
    return content.size() >= 4 && content.substr(0, 2) == "PK";
}

const Format kFormats[] = {
    {".xlsx", static_cast<Reader>(&readXlsx), &looksLikeZip},
};

} // namespace

std::string readWholeFile(const std::string& utf8Path) {
    try {
        return platform::readSharedFile(utf8Path);
    } catch (const std::runtime_error& e) {
        throw ReadError(e.what());
    }
}

std::shared_ptr<Workbook> loadWorkbookFile(const std::string& utf8Path, const RowsRead& onRows) {
    try {
        return loadWithin(utf8Path, onRows, readMemoryLimit());
    } catch (const WorkbookTooLarge& e) {
        throw WorkbookTooLarge(e.detail(), utf8Path); // the message names the file
    }
}

std::shared_ptr<Workbook> loadWithin(const std::string& utf8Path, const RowsRead& onRows, uint64_t memoryLimit) {
    platform::FileBytes bytes;
    try {
        // The file's bytes are the first thing held: a file larger than the whole budget (or one that
        // grows past it while read) is refused before or while it is read.
        bytes = platform::readSharedFileBytes(utf8Path, memoryLimit);
    } catch (const platform::FileTooLarge& e) {
        throw WorkbookTooLarge("are " + megabytes(e.bytes()) +
                               ", mai mult decat memoria pe care o poate folosi citirea unui fisier pe acest "
                               "calculator (" +
                               megabytes(memoryLimit) + ")");
    } catch (const std::runtime_error& e) {
        throw ReadError(e.what());
    }
    const std::string_view content = bytes.view();
    const std::string ext = asciiLower(fileExtension(utf8Path));
    const Format* byExtension = nullptr;
    for (const Format& f : kFormats)
        if (ext == f.extension)
            byExtension = &f;
    if (byExtension) {
        try {
            return byExtension->read(content, onRows, memoryLimit);
        } catch (const UnsupportedFormat&) {
            // The content is not what the extension says: let the other readers judge it.
        }
    }
    for (const Format& f : kFormats) {
        if (&f == byExtension || !f.accepts(content))
            continue;
        try {
            return f.read(content, onRows, memoryLimit);
        } catch (const UnsupportedFormat&) {
        }
    }
    throw UnsupportedFormat();
}

} // namespace brindlo::sheet
