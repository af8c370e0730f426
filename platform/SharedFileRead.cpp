/*
 * Reads a whole file into a malloc'ed Buffer whose block the returned FileBytes then owns. A
 * regular file's size is checked against maxBytes first and reserves the buffer once. Pipes and
 * files of unknown size grow the buffer as they are read. After each read into the room
 * Buffer::spare makes, the running size is checked again, so a file that grows while being read is
 * refused too. System failures become runtime_error through fail, naming the path.
 */
#include "platform/SharedFileRead.h"

#include "platform/MemoryAdvice.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // MinGW's C++ library defines it already
#define NOMINMAX
#endif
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

// A growing buffer of uncleared bytes.
struct Buffer {
    char* data = nullptr;
    size_t size = 0, capacity = 0;
    ~Buffer() { std::free(data); }
    void reserve(size_t bytes) {
        if (bytes <= capacity)
            return;
        // realloc keeps the bytes read so far; when it fails, the old block stays in data and the
        // destructor frees it.
        char* grown = static_cast<char*>(std::realloc(data, bytes));
        if (!grown)
            throw std::bad_alloc();
        data = grown;
        capacity = bytes;
        // Advised again at each growth, because realloc may have moved the block.
        adviseHugePages(data, capacity);
    }
    uint64_t limit = UINT64_MAX; // more than this is never asked for (one byte past it shows the excess)
    char* spare() // room for at least one more byte
    {
        if (size == capacity) {
            // With limit 100 and 64 bytes full, the ceiling is max(100, 64) + 1 = 101, so the
            // buffer grows to 101 rather than 65600 bytes. Reading then stops one byte past the
            // limit, which is enough for the size check to throw.
            const uint64_t ceiling = limit == UINT64_MAX ? limit : std::max<uint64_t>(limit, size) + 1;
            reserve(size_t(std::min<uint64_t>(std::max(capacity * 2, size + (size_t(1) << 16)), ceiling)));
        }
        return data + size;
    }
};

} // namespace

void FileBytes::Free::operator()(char* p) const {
    std::free(p);
}

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // For invalid UTF-8 this returns 0, and the wide name stays empty.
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
        // Trailing line breaks, blanks and periods are trimmed, because the text is placed after
        // ": " in fail's message.
        while (!out.empty() &&
               (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    LocalFree(buffer);
    return out.empty() ? "system error " + std::to_string(code) : out;
}

} // namespace

FileBytes readSharedFileBytes(const std::string& utf8Path, uint64_t maxBytes) {
    // Opened for reading, sharing everything: a workbook open in a spreadsheet program still reads.
    HANDLE h = CreateFileW(widen(utf8Path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail(utf8Path, systemMessage(GetLastError()));
    Buffer buffer;
    buffer.limit = maxBytes;
    try {
        LARGE_INTEGER size;
        if (GetFileSizeEx(h, &size)) {
            if (uint64_t(size.QuadPart) > maxBytes)
                throw FileTooLarge(uint64_t(size.QuadPart));
            // One byte more than the size, so the read that finds the end still has room and does
            // not grow the buffer.
            if (size.QuadPart > 0)
                buffer.reserve(size_t(size.QuadPart) + 1);
        }
        for (;;) {
            char* to = buffer.spare();
            // ReadFile takes a DWORD count, so a single read asks for at most 1 GiB.
            DWORD want = DWORD(std::min<size_t>(buffer.capacity - buffer.size, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(h, to, want, &got, nullptr)) {
                const DWORD error = GetLastError();
                if (error == ERROR_BROKEN_PIPE) // a pipe whose writer has closed it: its end
                    break;
                fail(utf8Path, systemMessage(error));
            }
            if (got == 0)
                break;
            buffer.size += got;
            if (buffer.size > maxBytes)
                throw FileTooLarge(buffer.size);
        }
    } catch (...) {
        // Buffer frees its block while unwinding; only the handle needs closing here.
        CloseHandle(h);
        throw;
    }
    CloseHandle(h);
    // std::exchange leaves the Buffer empty, so its destructor does not free the block handed to
    // FileBytes.
    return FileBytes(std::exchange(buffer.data, nullptr), buffer.size);
}

#else

FileBytes readSharedFileBytes(const std::string& utf8Path, uint64_t maxBytes) {
    int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(utf8Path, std::strerror(errno));
    struct stat st;
    // open accepts a directory here; this check reports it as one instead of leaving the failure
    // to read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(utf8Path, std::strerror(EISDIR));
    }
    Buffer buffer;
    buffer.limit = maxBytes;
    try {
        // Only a regular file's st_size is used; pipes and devices are sized by reading alone.
        if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > maxBytes)
            throw FileTooLarge(uint64_t(st.st_size));
        if (S_ISREG(st.st_mode) && st.st_size > 0)
            buffer.reserve(size_t(st.st_size) + 1);
        for (;;) {
            char* to = buffer.spare();
            ssize_t n = ::read(fd, to, buffer.capacity - buffer.size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(utf8Path, std::strerror(errno));
            }
            if (n == 0)
                break;
            buffer.size += size_t(n);
            if (buffer.size > maxBytes)
                throw FileTooLarge(buffer.size);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return FileBytes(std::exchange(buffer.data, nullptr), buffer.size);
}

#endif

std::string readSharedFile(const std::string& utf8Path) {
    // No limit is passed: the whole file is read however large it is.
    return std::string(readSharedFileBytes(utf8Path).view());
}

} // namespace brindlo::platform
