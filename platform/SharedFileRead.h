#pragma once
// Reading a whole file that another program may hold open (a workbook open in a spreadsheet program):
// read-only, without denying anyone reading, writing or deleting. Free of Qt.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlo::platform {

// A file's bytes in a buffer that is not cleared before it is filled (large files read faster).
class FileBytes {
public:
    FileBytes() = default;
    std::string_view view() const { return {m_data.get(), m_size}; }

private:
    friend FileBytes readSharedFileBytes(const std::string& utf8Path, uint64_t maxBytes);
    FileBytes(char* data, size_t size) : m_data(data), m_size(size) {} // takes a malloc'ed block
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> m_data;
    size_t m_size = 0;
};

// A file larger than a reader's limit: refused before its bytes are read (or once it has grown past
// the limit while being read).
class FileTooLarge : public std::runtime_error {
public:
    explicit FileTooLarge(uint64_t bytes) : std::runtime_error("the file is too large"), m_bytes(bytes) {}
    uint64_t bytes() const { return m_bytes; } // its size, or what had been read of it
private:
    uint64_t m_bytes;
};

// The file's bytes. Throws std::runtime_error whose message names the file and the system's reason,
// and FileTooLarge when it holds more than `maxBytes`.
FileBytes readSharedFileBytes(const std::string& utf8Path, uint64_t maxBytes = UINT64_MAX);
std::string readSharedFile(const std::string& utf8Path);

} // namespace brindlo::platform
