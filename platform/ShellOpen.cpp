/*
 * Opens a file with its associated program; when a test has set a handler, the path goes to that
 * handler instead of the system call.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace brindlo::platform {

// A function-local static, made on first use and shared by both functions below.
static std::function<void(const QString&)>& handler() {
    static std::function<void(const QString&)> h;
    return h;
}

void setShellOpenHandler(std::function<void(const QString&)> h) {
    handler() = std::move(h);
}

void shellOpen(const QString& path) {
    if (handler()) {
        handler()(path);
        return;
    }
#ifdef _WIN32
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(path.utf16()), nullptr, nullptr,
                  SW_SHOWNORMAL);
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

} // namespace brindlo::platform
