#pragma once
// Loading a workbook from a file.
#include "sheetimport/Workbook.h"
#include "sheetimport/XlsxReader.h"

#include <memory>
#include <string>

namespace brindlo::sheet {

// The extension of the file's own name: from its last dot to the end, dot included; empty when the
// name has no dot. Both '/' and '\\' end folder names.
std::string fileExtension(const std::string& path);

// The whole content of a file, opened for reading only and without denying other programs any access
// (a workbook still open in a spreadsheet program can be read). Throws ReadError whose message names
// the file and the system's reason.
std::string readWholeFile(const std::string& utf8Path);

// Reads the file whole and chooses the reader by its extension (.xlsx: Office Open XML); when the
// content does not suit that reader, every reader judges the content itself. Throws UnsupportedFormat
// when none accepts it, ReadError when the file cannot be read or the workbook is damaged. A workbook
// without sheets yields one empty sheet. `onRows` follows the reading (see readXlsx).
// The whole reading, the file's bytes included, stays within readMemoryLimit(): a workbook that would
// need more is refused with WorkbookTooLarge, whose message names the file and what was too large.
std::shared_ptr<Workbook> loadWorkbookFile(const std::string& utf8Path, const RowsRead& onRows = {});
// The same within `memoryLimit` bytes; WorkbookTooLarge's message then does not name the file.
std::shared_ptr<Workbook> loadWithin(const std::string& utf8Path, const RowsRead& onRows, uint64_t memoryLimit);

} // namespace brindlo::sheet
