#pragma once
// Reading a whole file that another program may hold open (a workbook open in a spreadsheet program):
// read-only, without denying anyone reading, writing or deleting. Free of Qt.
#include <string>

namespace brindlo::platform {

// The file's bytes. Throws std::runtime_error whose message names the file and the system's reason.
std::string readSharedFile(const std::string& utf8Path);

} // namespace brindlo::platform
