/*
 * Writes a text crash report, and on Windows also a minidump, when the process dies from a fatal
 * signal, an unhandled structured exception or std::terminate. installCrashHandler copies the
 * folder, program name, log file and header into fixed static buffers and registers the handlers.
 * The handlers then only read those buffers and format through the allocation-free Out writer.
 * noteCrashCause stores a text that later reports include; onTerminate fills it with the uncaught
 * exception's type and message. A report gives the cause, the thread and up to 64 stack frames,
 * and a short notice naming it goes to standard error and to an existing log file.
 */
#include "platform/CrashHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#ifdef _WIN32
#include <windows.h>
#include <dbghelp.h>
#else
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

namespace {

// Everything the handlers need is prepared when they are installed, in fixed buffers: a crashed process
// must not allocate.
constexpr std::size_t kText = 4096;
// The report folder as given at installation; reportPath places report names under it.
char g_folder[kText];
// Title, program and version lines, written at the top of each report.
char g_header[1024];
// A log file that receives a one-line notice of the crash; an empty string means none.
char g_logFile[kText];
char g_program[128];
// Filled by noteCrashCause; a report adds an exception line only when this is non-empty.
char g_cause[1024];

// Copies at most size - 1 bytes and always terminates the text, so size must be at least 1: size 4
// and "abcdef" give "abc".
void copyText(char* to, std::size_t size, const std::string& from) {
    const std::size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The decimal digits of `value`, last digit first (no allocation: a signal handler's); their count.
int reversedDecimal(unsigned long long value, char (&digits)[24]) {
    // The do-while gives zero its single digit "0"; 305 yields '5', '0', '3' and a count of 3.
    // Twenty-four places hold the twenty digits of the largest unsigned long long.
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    return n;
}

// A report being written: a small buffer over a file (or a handle) written with the system's calls.
class Out {
public:
#ifdef _WIN32
    // Out never closes the handle or descriptor it writes to; the caller closes it after the Out
    // is gone.
    explicit Out(HANDLE file) : m_file(file) {}
#else
    explicit Out(int fd) : m_fd(fd) {}
#endif
    // Flushing in the destructor is why callers scope an Out in a block: its bytes reach the file
    // before the file is closed.
    ~Out() {
        flush();
    }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    // A null text writes nothing; a full 512-byte buffer is flushed first, so texts of any length
    // pass through.
    Out& put(const char* text) {
        for (; text && *text; ++text) {
            if (m_used == sizeof m_buffer)
                flush();
            m_buffer[m_used++] = *text;
        }
        return *this;
    }
    Out& dec(unsigned long long value) {
        char digits[24];
        const int n = reversedDecimal(value, digits);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = '\0';
        return put(text);
    }
    // Lower-case digits after "0x", without padding: 255 gives "0xff", 0 gives "0x0"; twenty digit
    // places exceed the sixteen a 64-bit value needs.
    Out& hex(std::uintptr_t value) {
        char text[24] = "0x";
        int n = 0;
        char digits[20];
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        for (int i = 0; i < n; ++i)
            text[2 + i] = digits[n - 1 - i];
        text[2 + n] = '\0';
        return put(text);
    }
    // On Linux partial writes are continued until an error or a zero count; on either system an
    // invalid target or a failed write drops the bytes, and the buffer is emptied regardless,
    // never retried.
    void flush() {
        if (m_used == 0)
            return;
#ifdef _WIN32
        DWORD written = 0;
        if (m_file != INVALID_HANDLE_VALUE)
            WriteFile(m_file, m_buffer, DWORD(m_used), &written, nullptr);
#else
        std::size_t done = 0;
        while (m_fd >= 0 && done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
#endif
        m_used = 0;
    }

private:
#ifdef _WIN32
    HANDLE m_file;
#else
    int m_fd;
#endif
    char m_buffer[512];
    std::size_t m_used = 0;
};

// "crash-<seconds since 1970>-<process>.txt" (or another extension), in the report folder.
void reportPath(char* path, std::size_t size, unsigned long long pid, const char* extension) {
    // With folder "/r", time 1234 and process 56 this gives "/r/crash-1234-56.txt".
    char name[96] = "crash-";
    std::size_t at = std::strlen(name);
    auto append = [&](unsigned long long value) {
        char digits[24];
        int n = reversedDecimal(value, digits);
        // The digits stop when the 96-byte name is full, so an over-long number is cut short
        // instead of overrunning.
        while (n > 0 && at + 1 < sizeof name)
            name[at++] = digits[--n];
        name[at] = '\0';
    };
    append(static_cast<unsigned long long>(std::time(nullptr)));
    name[at++] = '-';
    append(pid);
    std::strncat(name, extension, sizeof name - std::strlen(name) - 1);
    const std::size_t folderLength = std::strlen(g_folder);
    // When the folder and name do not fit, the path is left empty; onSignal then writes the report
    // to standard error.
    if (folderLength + 1 + std::strlen(name) + 1 > size) {
        path[0] = '\0';
        return;
    }
    std::memcpy(path, g_folder, folderLength);
#ifdef _WIN32
    path[folderLength] = '\\';
#else
    path[folderLength] = '/';
#endif
    std::strcpy(path + folderLength + 1, name);
}

// The unhandled exception's type and message, noted before the process aborts.
void onTerminate();

#ifndef _WIN32

char g_exePath[kText];
const void* g_exeBase = nullptr;
alignas(16) char g_altStack[64 * 1024];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// Descriptions in the program's own language, used in the report and the notices; an unlisted
// signal gets an empty text.
const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV, acces la memorie nepermis";
    case SIGBUS:
        return "SIGBUS, eroare de magistrala";
    case SIGILL:
        return "SIGILL, instructiune nepermisa";
    case SIGFPE:
        return "SIGFPE, eroare aritmetica";
    case SIGABRT:
        return "SIGABRT, oprire ceruta de program";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "";
    }
}

// The address of `pc` as the module's file names it (what addr2line takes): the pc less the module's
// load bias, read from its ELF program headers in memory.
std::uintptr_t linkAddress(const void* base, std::uintptr_t pc) {
    // Without the ELF magic the plain offset from the base is returned. Otherwise the bias is the
    // base minus the page of the first PT_LOAD segment's address: a PIE loaded at 0x7f0000000000
    // with vaddr 0 maps pc 0x7f0000001234 to 0x1234, while a fixed-address executable at 0x400000
    // with vaddr 0x400000 keeps pc unchanged.
    const auto* header = static_cast<const Elf64_Ehdr*>(base);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0)
        return pc - reinterpret_cast<std::uintptr_t>(base);
    const auto* program =
        reinterpret_cast<const Elf64_Phdr*>(static_cast<const char*>(base) + header->e_phoff);
    for (int i = 0; i < header->e_phnum; ++i)
        if (program[i].p_type == PT_LOAD) {
            const std::uintptr_t firstPage = program[i].p_vaddr & ~std::uintptr_t(0xfff);
            return pc - (reinterpret_cast<std::uintptr_t>(base) - firstPage);
        }
    return pc - reinterpret_cast<std::uintptr_t>(base);
}

// Frames in the module found at installation, or without a file name from dladdr, are printed with
// the executable path read from /proc/self/exe; frames dladdr cannot place print the raw address
// in both fields.
void writeFrame(Out& out, int index, void* frame) {
    const auto pc = reinterpret_cast<std::uintptr_t>(frame);
    out.put("#").dec(unsigned(index)).put(" ");
    Dl_info info{};
    if (dladdr(frame, &info) && info.dli_fbase) {
        const char* module =
            info.dli_fbase == g_exeBase || !info.dli_fname || !*info.dli_fname ? g_exePath : info.dli_fname;
        out.put(module).put("+").hex(pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
        out.put(" [").hex(linkAddress(info.dli_fbase, pc)).put("]");
        if (info.dli_sname)
            out.put(" ").put(info.dli_sname); // an exported name, when there is one
    } else {
        out.put("?+").hex(pc).put(" [").hex(pc).put("]");
    }
    out.put("\n");
}

// Runs on the alternate stack, and SA_RESETHAND has already reset the signal's disposition to the
// default. The report file is created with mode 0600; when it cannot be opened, the report itself
// goes to descriptor 2.
void onSignal(int signal, siginfo_t* info, void* context) {
    char path[kText + 128];
    reportPath(path, sizeof path, static_cast<unsigned long long>(getpid()), ".txt");
    ::mkdir(g_folder, 0700);
    const int fd = path[0] ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    {
        Out out(fd >= 0 ? fd : 2);
        out.put(g_header);
        out.put("Cauza: semnalul ").dec(unsigned(signal)).put(" (").put(signalName(signal)).put(")");
        if (signal == SIGSEGV || signal == SIGBUS)
            out.put(" la adresa ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        out.put("\n");
        if (g_cause[0])
            out.put("Exceptie: ").put(g_cause).put("\n");
        // PR_GET_NAME writes at most 16 bytes including the terminator; the seventeenth stays
        // zero.
        char threadName[17] = {};
        ::prctl(PR_GET_NAME, threadName, 0, 0, 0);
        out.put("Fir: ")
            .dec(static_cast<unsigned long long>(::syscall(SYS_gettid)))
            .put(" (")
            .put(threadName);
        // Only on the main thread does the kernel thread id equal the process id.
        out.put(::syscall(SYS_gettid) == ::getpid() ? ", firul principal)\n" : ")\n");
        out.put("Cadre (modul+deplasament [adresa pentru addr2line]):\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        // The frames of this handler are left out: the list starts where the crash happened.
        int first = 0;
#if defined(__x86_64__)
        // backtrace lists the handler's own frames first; the entry equal to the faulting
        // instruction pointer from the signal context marks the crash. If none matches, first
        // stays 0 and the whole list is written.
        const auto* uc = static_cast<const ucontext_t*>(context);
        const auto faultPc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<std::uintptr_t>(frames[i]) == faultPc) {
                first = i;
                break;
            }
#else
        (void)context;
#endif
        for (int i = first; i < count; ++i)
            writeFrame(out, i - first, frames[i]);
    }
    // Notices are written only when the report went to a file; otherwise standard error already
    // holds the report itself.
    if (fd >= 0) {
        ::close(fd);
        Out err(2);
        err.put(g_program)
            .put(": oprire neasteptata (")
            .put(signalName(signal))
            .put("); raportul: ")
            .put(path)
            .put("\n");
        if (g_logFile[0]) {
            // Opened without O_CREAT, so the notice is appended only to a log that already exists.
            const int log = ::open(g_logFile, O_WRONLY | O_APPEND | O_CLOEXEC);
            if (log >= 0) {
                {
                    Out line(log);
                    line.put("[").put(g_program).put(" ").dec(static_cast<unsigned long long>(getpid()));
                    line.put("] EROARE oprire neasteptata (")
                        .put(signalName(signal))
                        .put("); raportul: ")
                        .put(path);
                    line.put("\n");
                }
                ::close(log);
            }
        }
    }
    // On as the crash would have gone: the default action (the handler was reset on entry).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

#else // _WIN32

wchar_t g_folderW[kText];
wchar_t g_logFileW[kText];

// Widens one byte per character, so it keeps only ASCII text intact, such as the report names
// reportPath builds; it appends to what `to` already holds and stops at size - 1.
void appendWide(wchar_t* to, std::size_t size, const char* from) {
    std::size_t at = wcslen(to);
    for (; *from && at + 1 < size; ++from)
        to[at++] = wchar_t(static_cast<unsigned char>(*from));
    to[at] = L'\0';
}

// The module is found by address without changing its reference count. The bracketed address is
// the PE header's preferred ImageBase plus the offset, the address the frame would have at that
// base: ImageBase 0x140000000 and offset 0x1234 give 0x140001234.
void writeFrame(Out& out, int index, DWORD64 pc) {
    out.put("#").dec(unsigned(index)).put(" ");
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(pc), &module) &&
        module) {
        wchar_t wide[MAX_PATH];
        char name[MAX_PATH * 3];
        const DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, wide, int(length), name, sizeof name - 1, nullptr, nullptr);
        name[n > 0 ? n : 0] = '\0';
        const auto base = reinterpret_cast<std::uintptr_t>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(reinterpret_cast<const char*>(module) +
                                                                     dos->e_lfanew);
        out.put(name).put("+").hex(std::uintptr_t(pc) - base);
        out.put(" [").hex(std::uintptr_t(nt->OptionalHeader.ImageBase + (pc - base))).put("]");
    } else {
        out.put("?+").hex(std::uintptr_t(pc)).put(" [").hex(std::uintptr_t(pc)).put("]");
    }
    out.put("\n");
}

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

// A code of 0 stands for std::terminate, with no exception record in `pointers`.
void writeReport(DWORD code, const CONTEXT* context, EXCEPTION_POINTERS* pointers) {
    wchar_t path[kText + 128];
    char name[kText + 128];
    reportPath(name, sizeof name, GetCurrentProcessId(), ".txt");
    path[0] = L'\0';
    // The narrow name's folder part is skipped, and the wide folder copied at installation is used
    // instead, so a folder with non-ASCII characters stays intact; the part kept begins with the
    // backslash reportPath placed after the folder.
    appendWide(path, kText + 128, name + std::strlen(g_folder)); // the name, after the folder
    wchar_t full[kText * 2];
    wcscpy(full, g_folderW);
    wcsncat(full, path, kText * 2 - wcslen(full) - 1);
    CreateDirectoryW(g_folderW, nullptr);
    HANDLE file = CreateFileW(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    {
        Out out(file != INVALID_HANDLE_VALUE ? file : GetStdHandle(STD_ERROR_HANDLE));
        out.put(g_header);
        if (code)
            out.put("Cauza: exceptia ")
                .hex(code)
                .put(code == EXCEPTION_ACCESS_VIOLATION ? " (acces la memorie nepermis)" : "");
        else
            out.put("Cauza: std::terminate");
        // For an access violation the second exception parameter is the address that could not be
        // accessed; the count check guards that read.
        if (pointers && code == EXCEPTION_ACCESS_VIOLATION &&
            pointers->ExceptionRecord->NumberParameters >= 2)
            out.put(" la adresa ").hex(std::uintptr_t(pointers->ExceptionRecord->ExceptionInformation[1]));
        out.put("\n");
        if (g_cause[0])
            out.put("Exceptie: ").put(g_cause).put("\n");
        out.put("Fir: ").dec(GetCurrentThreadId()).put("\n");
        out.put("Cadre (modul+deplasament [adresa pentru addr2line]):\n");
        // Unwinds a copy of the given context, so the caller's context is not changed; at most 64
        // frames, stopping when Rip becomes 0.
        CONTEXT frame = *context;
        for (int i = 0; i < 64 && frame.Rip; ++i) {
            writeFrame(out, i, frame.Rip);
            DWORD64 imageBase = 0;
            PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(frame.Rip, &imageBase, nullptr);
            if (function) {
                PVOID handlerData = nullptr;
                DWORD64 establisher = 0;
                RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, frame.Rip, function, &frame, &handlerData,
                                 &establisher, nullptr);
            } else { // a leaf function: the return address is on top of the stack
                frame.Rip = *reinterpret_cast<const DWORD64*>(frame.Rsp);
                frame.Rsp += 8;
            }
        }
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // The minidump beside it, for a debugger.
    if (HMODULE dbghelp = LoadLibraryW(L"dbghelp.dll")) {
        const auto writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
        const std::size_t length = wcslen(full);
        if (writeDump && length > 4) {
            wcscpy(full + length - 4, L".dmp");
            HANDLE dump =
                CreateFileW(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (dump != INVALID_HANDLE_VALUE) {
                // FALSE: the exception pointers point into this process's own memory.
                MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
                writeDump(GetCurrentProcess(), GetCurrentProcessId(), dump,
                          MINIDUMP_TYPE(MiniDumpWithThreadInfo | MiniDumpWithIndirectlyReferencedMemory),
                          pointers ? &exception : nullptr, nullptr, nullptr);
                CloseHandle(dump);
            }
        }
    }
    {
        Out err(GetStdHandle(STD_ERROR_HANDLE));
        err.put(g_program).put(": oprire neasteptata; raportul: ").put(name).put("\n");
    }
    // OPEN_EXISTING appends only to a log that exists. The sharing flags let other writers keep
    // the log open.
    if (g_logFileW[0]) {
        HANDLE log = CreateFileW(g_logFileW, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log != INVALID_HANDLE_VALUE) {
            {
                Out line(log);
                line.put("[")
                    .put(g_program)
                    .put(" ")
                    .dec(GetCurrentProcessId())
                    .put("] EROARE oprire neasteptata; raportul: ");
                line.put(name).put("\r\n");
            }
            CloseHandle(log);
        }
    }
}

// Installed as the unhandled-exception filter; writes a report with the exception's code and
// context.
LONG WINAPI onException(EXCEPTION_POINTERS* pointers) {
    writeReport(pointers->ExceptionRecord->ExceptionCode, pointers->ContextRecord, pointers);
    return EXCEPTION_CONTINUE_SEARCH; // then Windows' own error reporting, as without us
}

// The UTF-8 byte count plus one is enough room, as UTF-16 never needs more units than UTF-8 has
// bytes; a failed conversion gives an empty string.
std::wstring toWide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    std::wstring wide(utf8.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size()));
    wide.resize(n > 0 ? std::size_t(n) : 0);
    return wide;
}

#endif

// Rethrowing the current exception inside try recovers its type. For a std::exception the cause is
// its type name, demangled on Linux and raw on Windows, followed by what(); other types get a
// fixed text. Without an active exception the default text stays. On Linux std::abort then raises
// SIGABRT, and onSignal writes the report with this cause; on Windows the report is written here
// from the captured context with code 0.
void onTerminate() {
    std::string cause = "std::terminate fara exceptie";
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            const char* type = typeid(e).name();
#ifndef _WIN32
            int status = 0;
            // __cxa_demangle returns a malloc'ed text or null, and freeing null does nothing.
            char* readable = abi::__cxa_demangle(type, nullptr, nullptr, &status);
            cause = std::string("exceptie netratata ") + (readable ? readable : type) + ": " + e.what();
            std::free(readable);
#else
            cause = std::string("exceptie netratata ") + type + ": " + e.what();
#endif
        } catch (...) {
            cause = "exceptie netratata de un tip necunoscut";
        }
    }
    noteCrashCause(cause);
#ifdef _WIN32
    CONTEXT context{};
    RtlCaptureContext(&context);
    writeReport(0, &context, nullptr);
#endif
    std::abort();
}

} // namespace

// The last noted cause replaces any earlier one and is cut to 1023 bytes.
void noteCrashCause(const std::string& cause) {
    copyText(g_cause, sizeof g_cause, cause);
}

// Must run before any crash: the handlers have only the copies made here to work with, so `setup`
// is not needed afterwards.
void installCrashHandler(const CrashReportSetup& setup) {
    copyText(g_folder, sizeof g_folder, setup.folder);
    copyText(g_program, sizeof g_program, setup.program);
    copyText(g_logFile, sizeof g_logFile, setup.logFile);
    copyText(g_header, sizeof g_header,
             "Raport de oprire neasteptata\nProgram: " + setup.program + " " + setup.version + "\n");
    std::set_terminate(onTerminate);
#ifdef _WIN32
    const std::wstring folder = toWide(setup.folder), logFile = toWide(setup.logFile);
    wcsncpy(g_folderW, folder.c_str(), kText - 1);
    wcsncpy(g_logFileW, logFile.c_str(), kText - 1);
    SetUnhandledExceptionFilter(onException);
#else
    // readlink does not terminate its result; a failure (-1) or an empty result leaves an empty
    // path.
    const ssize_t n = ::readlink("/proc/self/exe", g_exePath, sizeof g_exePath - 1);
    g_exePath[n > 0 ? n : 0] = '\0';
    Dl_info self{};
    // The base of the module holding this function; writeFrame prints frames in that module with
    // the path read above.
    if (dladdr(reinterpret_cast<void*>(&installCrashHandler), &self))
        g_exeBase = self.dli_fbase;
    void* warmUp[4];
    ::backtrace(warmUp, 4); // loads the unwinder now, not in the handler
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // SA_SIGINFO supplies the faulting address and the register context. SA_ONSTACK uses the
    // alternate stack. SA_RESETHAND restores the default action on entry, so a fault inside the
    // handler is not caught again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // An empty mask: no further signals are blocked while the handler runs.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
#endif
}

} // namespace brindlo::platform
