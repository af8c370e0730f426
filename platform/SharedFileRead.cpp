#include "platform/SharedFileRead.h"

#include "platform/MemoryAdvice.h"

#include <stdexcept>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Cannot read the file \"" + path + "\": " + reason);
}

} // namespace

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string out;
    if (n && buffer) {
        int len = WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
        out.resize(size_t(len));
        WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), out.data(), len, nullptr, nullptr);
        while (!out.empty() &&
               (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    LocalFree(buffer);
    return out.empty() ? "system error " + std::to_string(code) : out;
}

} // namespace

std::string readSharedFile(const std::string& utf8Path) {
    HANDLE h = CreateFileW(widen(utf8Path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail(utf8Path, systemMessage(GetLastError()));
    std::string data;
    LARGE_INTEGER size;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0)
        data.reserve(size_t(size.QuadPart));
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
            DWORD code = GetLastError();
            CloseHandle(h);
            fail(utf8Path, systemMessage(code));
        }
        if (got == 0)
            break;
        data.append(chunk, got);
    }
    CloseHandle(h);
    return data;
}

#else

std::string readSharedFile(const std::string& utf8Path) {
    int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(utf8Path, std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(utf8Path, std::strerror(EISDIR));
    }
    std::string data;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        data.reserve(size_t(st.st_size));
        adviseHugePages(data.data(), data.capacity());
        data.resize(size_t(st.st_size));
    }
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(std::max<size_t>(data.size() * 2, 1 << 16));
        ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int code = errno;
            ::close(fd);
            fail(utf8Path, std::strerror(code));
        }
        if (n == 0)
            break;
        used += size_t(n);
    }
    ::close(fd);
    data.resize(used);
    return data;
}

#endif

} // namespace brindlo::platform
