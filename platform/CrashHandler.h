#pragma once
// What a crash leaves for support: a report file, written from the crashing process itself, that says
// the program, its version, the thread and the cause, and lists the stack's frames as module + offset,
// each with the address that addr2line takes (scripts/symbolize REPORT turns them into functions,
// files and lines with the symbols the build kept apart). On Windows a minidump is written beside it.
//
// Linux: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP; abort() after an
// unhandled C++ exception included); Windows: an unhandled structured exception, and std::terminate.
// The report is written with the system's own calls only (nothing that allocates or locks), then the
// crash goes on as it would have: the signal's default action, Windows' own error reporting.
#include <string>

namespace brindlo::platform {

struct CrashReportSetup {
    std::string folder;  // where the report goes (UTF-8); made when missing
    std::string program; // "Brindlo", "brindlo-cli"
    std::string version;
    std::string logFile; // when not empty, a line naming the report is appended to it
};

// Installs the handlers; a second call replaces the setup. Quiet when something cannot be installed.
void installCrashHandler(const CrashReportSetup& setup);

// Said in the report of a std::terminate: the unhandled exception's type and message (set by the
// terminate handler just before the process aborts).
void noteCrashCause(const std::string& cause);

} // namespace brindlo::platform
