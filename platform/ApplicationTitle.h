#pragma once
#include <QString>

namespace brindlo::platform {

// The application title that the framework derives from an executable's path: the file name without
// its folder, cut at its first full stop, every character after the first in lower case.
// "C:\\bin\\BRINDLO.EXE" gives "Brindlo"; "Brindlo.old.exe" gives "Brindlo".
QString applicationTitleFromPath(const QString& executablePath);

// The title of the running program (from its own executable). Never set by the program.
QString applicationTitle();

} // namespace brindlo::platform
