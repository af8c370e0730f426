#pragma once
#include <QString>
#include <functional>

namespace brindlo::platform {

// Opens a file with the program associated with it, in a window the user sees (Windows: ShellExecute
// with the verb "open" and SW_SHOWNORMAL). The outcome is not reported: a file with no associated
// program is quietly left unopened.
void shellOpen(const QString& path);

// Tests answer the shell themselves: while a handler is set, shellOpen calls it instead.
void setShellOpenHandler(std::function<void(const QString&)> handler);

} // namespace brindlo::platform
