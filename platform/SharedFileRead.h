#pragma once
// Reading a whole file that another program may hold open (a workbook open in a spreadsheet program):
// read-only, without denying anyone reading, writing or deleting. Free of Qt.
#include <memory>
#include <string>
#include <string_view>

namespace brindlo::platform {

// A file's bytes in a buffer that is not cleared before it is filled (large files read faster).
class FileBytes {
public:
    FileBytes() = default;
    std::string_view view() const { return {m_data.get(), m_size}; }

private:
    friend FileBytes readSharedFileBytes(const std::string& utf8Path);
    FileBytes(char* data, size_t size) : m_data(data), m_size(size) {} // takes a malloc'ed block
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> m_data;
    size_t m_size = 0;
};

// The file's bytes. Throws std::runtime_error whose message names the file and the system's reason.
FileBytes readSharedFileBytes(const std::string& utf8Path);
std::string readSharedFile(const std::string& utf8Path);

} // namespace brindlo::platform
