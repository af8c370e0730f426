#pragma once
// Writes small .xlsx fixture files with libxlsxwriter, for tests that load real files.
#include <xlsxwriter.h>

#include <map>
#include <stdexcept>
#include <string>

namespace brindlo::sheet::test {

class WrittenWorkbook {
public:
    explicit WrittenWorkbook(const std::string& path) : m_workbook(workbook_new(path.c_str())) {
        if (!m_workbook)
            throw std::runtime_error("cannot create " + path);
    }
    ~WrittenWorkbook() {
        if (m_workbook)
            workbook_close(m_workbook);
    }
    WrittenWorkbook(const WrittenWorkbook&) = delete;
    WrittenWorkbook& operator=(const WrittenWorkbook&) = delete;

    lxw_worksheet* addSheet(const char* name = nullptr) { return workbook_add_worksheet(m_workbook, name); }

    // A cell format with the given number format code, made once per code.
    lxw_format* numberFormat(const std::string& code) {
        auto& f = m_formats[code];
        if (!f) {
            f = workbook_add_format(m_workbook);
            format_set_num_format(f, code.c_str());
        }
        return f;
    }

    // Writes the file; throws when libxlsxwriter fails.
    void close() {
        const lxw_error error = workbook_close(m_workbook);
        m_workbook = nullptr;
        if (error != LXW_NO_ERROR)
            throw std::runtime_error(lxw_strerror(error));
    }

private:
    lxw_workbook* m_workbook;
    std::map<std::string, lxw_format*> m_formats;
};

} // namespace brindlo::sheet::test
