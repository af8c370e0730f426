// Workbooks made to exhaust memory, and one cut short while it is read: each is loaded with the memory
// limited to 2 GiB, as a workstation's memory would be, and must end with a clear error, never with the
// process killed or an allocation refused; a million-row report still reads under the same limit. The
// files are made on the fly: a few megabytes on disk that unpack to gigabytes.
// On Linux each is read in a child process whose address space is limited (RLIMIT_AS); Windows has no
// fork, and there this test program puts itself in a job object whose processes may commit no more
// (the limit a workstation's administrator sets), which the reader's budget reads as it reads a Linux
// cgroup's.
#include "sheetimport/ReadBudget.h"
#include "sheetimport/WorkbookFile.h"
#include "tests/support/Wine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace brindlo::sheet;

namespace {

constexpr uint64_t kAddressSpaceLimit = uint64_t(2) << 30;
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One part's data as the zip holds it.
struct RawPart {
    std::string name;
    std::string data; // raw deflate, or the content itself when stored
    uint32_t crc = 0;
    uint64_t size = 0; // unpacked
    bool deflated = false;
};

RawPart storedPart(const std::string& name, const std::string& content) {
    return {name, content, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size()))),
            content.size(), false};
}

// prefix + `count` times `unit` + suffix, deflated without ever holding the whole: `unit` is
// compressed once after a full flush (so it refers to nothing before it) and its compressed bytes
// repeated. The checksum is combined, not computed over gigabytes.
RawPart repeatedPart(const std::string& name, const std::string& prefix, const std::string& unit, uint64_t count,
                     const std::string& suffix) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    auto compress = [&](const std::string& in, int flush) {
        std::string out(deflateBound(&z, uLong(in.size())) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    RawPart part{name, compress(prefix, Z_FULL_FLUSH), 0, 0, true};
    const std::string unitData = compress(unit, Z_FULL_FLUSH);
    for (uint64_t i = 0; i < count; ++i)
        part.data += unitData;
    part.data += compress(suffix, Z_FINISH);
    deflateEnd(&z);

    auto crcOf = [](const std::string& s) {
        return crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()));
    };
    uLong crc = crcOf(prefix);
    const uLong unitCrc = crcOf(unit);
    for (uint64_t i = 0; i < count; ++i)
        crc = crc32_combine(crc, unitCrc, z_off_t(unit.size()));
    part.crc = uint32_t(crc32_combine(crc, crcOf(suffix), z_off_t(suffix.size())));
    part.size = prefix.size() + unit.size() * count + suffix.size();
    EXPECT_LT(part.size, uint64_t(1) << 32) << "sizes beyond 4 GiB need zip64";
    return part;
}

void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, uint64_t v) {
    put16(out, uint32_t(v & 0xFFFF));
    put16(out, uint32_t((v >> 16) & 0xFFFF));
}

// A zip archive of the parts as they are (no zip64: every size under 4 GiB).
std::string zipOf(const std::vector<RawPart>& parts) {
    std::string out, directory;
    for (const RawPart& p : parts) {
        const uint64_t offset = out.size();
        auto header = [&](std::string& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, 20); // made by
            put16(to, 20);     // needed
            put16(to, 0);      // flags
            put16(to, p.deflated ? 8 : 0);
            put16(to, 0); // time
            put16(to, 0x21); // date: 1 January 1980
            put32(to, p.crc);
            put32(to, p.data.size());
            put32(to, p.size);
            put16(to, uint32_t(p.name.size()));
            put16(to, 0); // extra
            if (central) {
                put16(to, 0); // comment
                put16(to, 0); // disk
                put16(to, 0); // internal attributes
                put32(to, 0); // external attributes
                put32(to, offset);
            }
            to += p.name;
        };
        header(out, false);
        out += p.data;
        header(directory, true);
    }
    const uint64_t directoryOffset = out.size();
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(parts.size()));
    put16(out, uint32_t(parts.size()));
    put32(out, directory.size());
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// A workbook of one sheet "S" around the given worksheet (and shared strings) parts.
std::string workbookOf(RawPart sheet, std::optional<RawPart> sharedStrings = std::nullopt) {
    sheet.name = "xl/worksheets/sheet1.xml";
    std::vector<RawPart> parts{
        storedPart("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                      kRelationships + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                                       "</Relationships>"),
        storedPart("xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationships +
                                          "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                          "</workbook>"),
        storedPart("xl/_rels/workbook.xml.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" +
                       kRelationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
                       (sharedStrings ? "<Relationship Id=\"rId2\" Type=\"" + kRelationships +
                                            "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                      : std::string()) +
                       "</Relationships>"),
        std::move(sheet),
    };
    if (sharedStrings) {
        sharedStrings->name = "xl/sharedStrings.xml";
        parts.push_back(std::move(*sharedStrings));
    }
    return zipOf(parts);
}

const std::string kSheetStart = "<worksheet xmlns=\"" + kMain + "\">";
const std::string kSheetDataStart = kSheetStart + "<sheetData>";
const std::string kSheetDataEnd = "</sheetData></worksheet>";

std::string repeated(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A sheet whose few real cells read, around a <dimension> that claims `ref`.
std::string claimedDimension(const std::string& ref) {
    return workbookOf(storedPart("", kSheetStart + "<dimension ref=\"" + ref + "\"/><sheetData><row r=\"1\">"
                                         "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>" +
                                         kSheetDataEnd));
}

// What a child process said: its outcome line, and how it ended.
struct ChildEnd {
    bool exited = false; // false: killed by a signal
    int status = -1;     // exit status, or the signal's number
    std::string said;    // "OK ..." or "ERROR <message>"
};

// Wine (8.0) keeps a job's memory limit but neither enforces it nor gives it back
// (QueryInformationJobObject): under Wine the reader's own memory setting stands in for the limit, at
// the budget the limit gives on Windows (half of it). Elsewhere the setting is left unset.
void resetMemorySetting() {
    if (brindlo::test::runningUnderWine())
        qputenv("BRINDLO_READ_MEMORY_MB", QByteArray::number(qulonglong(kAddressSpaceLimit / 2) >> 20));
    else
        qunsetenv("BRINDLO_READ_MEMORY_MB");
}

#ifdef _WIN32

// Runs `body` in this process, placed by the first call in a job object whose processes may commit at
// most kAddressSpaceLimit; `body` returns what it read, or throws.
ChildEnd inLimitedChild(const std::function<std::string()>& body) {
    static const DWORD limitError = [] {
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limit.ProcessMemoryLimit = SIZE_T(kAddressSpaceLimit);
        if (job && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) &&
            AssignProcessToJobObject(job, GetCurrentProcess()))
            return DWORD(0);
        return GetLastError();
    }();
    EXPECT_EQ(limitError, 0u) << "cannot limit the process's memory";
    resetMemorySetting();
    ChildEnd end;
    end.exited = true;
    end.status = 0;
    try {
        end.said = "OK " + body();
    } catch (const std::exception& e) {
        end.said = std::string("ERROR ") + e.what();
    }
    return end;
}

#else

// Runs `body` in a child process limited to kAddressSpaceLimit of address space; `body` returns what
// it read, or throws.
ChildEnd inLimitedChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string said;
        try {
            said = "OK " + body();
        } catch (const std::exception& e) {
            said = std::string("ERROR ") + e.what();
        }
        [[maybe_unused]] const ssize_t ignored = ::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildEnd end;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        end.said.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return end;
}

#endif

std::string cellsRead(const Workbook& book) {
    return std::to_string(book.active().rows.size()) + " rows, " + std::to_string(book.active().cells.size()) +
           " cells";
}

class HostileWorkbook : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(HostileWorkbook, EachEndsWithAClearErrorUnderALimitedAddressSpace) {
    const std::string cell = "<c><v>1</v></c>";
    const std::string fullRow = "<row>" + repeated(cell, 16384) + "</row>";
    const std::string oneMegabyte(size_t(1) << 20, 'x');
    const std::string sharedItems = repeated("<si><t>" + std::string(100, 'y') + "</t></si>", 10000);
    const std::string sharedZero = kSheetDataStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + kSheetDataEnd;

    const struct Case {
        const char* name;
        std::function<std::string()> make; // the file's bytes
        const char* expected;              // in the message; "OK ..." for a workbook that reads
        const char* memorySetting = nullptr; // BRINDLO_READ_MEMORY_MB in the child
    } cases[] = {
        {"deflate bomb of repeated cells (3 MB unpacking to 2.8 GB)",
         [&] { return workbookOf(repeatedPart("", kSheetDataStart, fullRow, 12000, kSheetDataEnd)); },
         "nu poate fi citit: foaia \"S\" are prea multe celule ("},
        {"shared-strings bomb (uniqueCount of four billion, 3 GB of texts)",
         [&] {
             return workbookOf(storedPart("", sharedZero),
                               repeatedPart("", "<sst xmlns=\"" + kMain + "\" uniqueCount=\"4294967295\">",
                                            sharedItems, 2500, "</sst>"));
         },
         "nu poate fi citit: textele lui sunt prea multe ("},
        {"one cell of 100 MB of text",
         [&] {
             return workbookOf(repeatedPart(
                 "", kSheetDataStart + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", oneMegabyte, 100,
                 "</t></is></c></row>" + kSheetDataEnd));
         },
         "nu poate fi citit: celula A1 a foii \"S\" are un text de peste 1 MB"},
        {"one shared string of 100 MB",
         [&] {
             return workbookOf(storedPart("", sharedZero),
                               repeatedPart("", "<sst xmlns=\"" + kMain + "\"><si><t>", oneMegabyte, 100,
                                            "</t></si></sst>"));
         },
         "nu poate fi citit: textul nr. 1 al registrului (sharedStrings) are peste 1 MB"},
        {"a dimension claiming a million columns (beyond XFD): ignored, the cells read",
         [&] { return claimedDimension("A1:BDWGN1048576"); }, "OK 1 rows, 2 cells"},
        {"a dimension claiming every cell of a sheet: nothing reserved for it",
         [&] { return claimedDimension("A1:XFD1048576"); }, "OK 1 rows, 2 cells"},
        {"a cell in column one million",
         [&] {
             return workbookOf(storedPart("", kSheetDataStart + "<row r=\"1\"><c r=\"BDWGN1\"><v>1</v></c></row>" +
                                                  kSheetDataEnd));
         },
         "beyond the last column XFD"},
        {"the memory setting lowers the budget below the file's own size",
         [&] { return workbookOf(storedPart("", kSheetDataStart + repeated(fullRow, 8) + kSheetDataEnd)); },
         "nu poate fi citit: are 2 MB, mai mult decat memoria pe care o poate folosi citirea unui fisier pe "
         "acest calculator (1 MB)",
         "1"},
        {"the memory setting lowers the budget for the cells",
         [&] { return workbookOf(repeatedPart("", kSheetDataStart, fullRow, 3000, kSheetDataEnd)); },
         "calculator (64 MB)", "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("hostile.xlsx", c.make());
        const ChildEnd end = inLimitedChild([&] {
            if (c.memorySetting)
                qputenv("BRINDLO_READ_MEMORY_MB", c.memorySetting);
            struct Restore { // the body may run in this very process
                ~Restore() { resetMemorySetting(); }
            } restore;
            return cellsRead(*loadWorkbookFile(path));
        });
        ASSERT_TRUE(end.exited) << "killed by signal " << end.status;
        EXPECT_EQ(end.status, 0);
        if (std::string(c.expected).rfind("OK ", 0) == 0) {
            EXPECT_EQ(end.said, c.expected);
            continue;
        }
        EXPECT_EQ(end.said.rfind("ERROR ", 0), 0u) << end.said;
        EXPECT_NE(end.said.find(c.expected), std::string::npos) << end.said;
        if (end.said.find("nu poate fi citit") != std::string::npos) { // the budget's messages name the file
            EXPECT_EQ(end.said.rfind("ERROR Fisierul " + path + " nu poate fi citit: ", 0), 0u) << end.said;
        }
    }
}

// The file is a pipe: the writer stops half way and closes it, as a network share that drops would.
TEST_F(HostileWorkbook, AFileCutShortWhileBeingReadIsReportedAsCutOff) {
    const std::string whole = workbookOf(
        repeatedPart("", kSheetDataStart, "<row>" + repeated("<c><v>1</v></c>", 100) + "</row>", 1000,
                     kSheetDataEnd));
#ifdef _WIN32
    const std::string path = "\\\\.\\pipe\\brindlo-cut-" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 0,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    std::thread writer([&] {
        if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            DWORD written = 0;
            WriteFile(pipe, whole.data(), DWORD(whole.size() / 2), &written, nullptr);
            FlushFileBuffers(pipe);
        }
        CloseHandle(pipe);
    });
    const ChildEnd end = inLimitedChild([&] { return cellsRead(*loadWorkbookFile(path)); });
    writer.join();
#else
    const std::string path = m_dir.filePath(QStringLiteral("cut.xlsx")).toStdString();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, whole.data(), whole.size() / 2);
        ::close(fd);
        ::_exit(0);
    }
    const ChildEnd end = inLimitedChild([&] { return cellsRead(*loadWorkbookFile(path)); });
    ::waitpid(writer, nullptr, 0);
#endif
    ASSERT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.said, "ERROR The workbook is damaged: the file ends before its zip directory (was it cut off?).");
}

// A Checkout report of a million rows and twelve columns, as the benchmarks make it, reads whole
// under the same limit.
TEST_F(HostileWorkbook, AMillionRowReportStillReadsUnderTheLimit) {
    const std::string path = m_dir.filePath(QStringLiteral("million.xlsx")).toStdString();
    QProcess maker;
    maker.setStandardOutputFile(QProcess::nullDevice());
    maker.start(QStringLiteral(BRINDLO_MAKE_CHECKOUT_REPORT),
                {QStringLiteral("1000000"), QString::fromStdString(path)});
    ASSERT_TRUE(maker.waitForFinished(-1)) << maker.errorString().toStdString();
    ASSERT_EQ(maker.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(maker.exitCode(), 0);
    const ChildEnd end = inLimitedChild([&] {
        auto book = loadWorkbookFile(path);
        return cellsRead(*book) + ", " + std::to_string(book->memoryBytes() >> 20) + " MB held, within " +
               std::to_string(readMemoryLimit() >> 20) + " MB";
    });
    std::printf("%s\n", end.said.c_str());
    ASSERT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.said.rfind("OK 1000001 rows, ", 0), 0u) << end.said;
}

} // namespace
