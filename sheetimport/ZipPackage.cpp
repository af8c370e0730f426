/*
 * Opens the workbook's zip archive from memory with libzip and serves its parts either as a
 * ByteSource that inflates on demand or as one string. The constructor indexes entries by their
 * normalised names. info() checks an entry's directory record, and then InflateSource reads the
 * entry's raw compressed bytes and inflates them with zlib. At the end it checks length and CRC,
 * the CRC computed with libdeflate. Every inflated byte from any stream is charged against one
 * budget for the whole package. read() also charges its growing string to m_memory and gives that
 * charge back when it returns or throws.
 */
#include "sheetimport/ZipPackage.h"

#include "sheetimport/Ascii.h"
#include "sheetimport/ReadBudget.h"
#include "sheetimport/Workbook.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace brindlo::sheet {

namespace {

// Each damage message names the part, such as "part xl/styles.xml ends early."
[[noreturn]] void damaged(const std::string& part, std::string_view what) {
    throw ReadError("The workbook is damaged: part " + part + " " + std::string(what) + ".");
}

// Owns an entry opened for reading its raw (compressed) bytes.
struct ZipFile {
    zip_file_t* file = nullptr;
    // Closes the entry on every exit, including when InflateSource's constructor throws after
    // opening it, since a fully built member is destroyed then.
    ~ZipFile() {
        if (file)
            zip_fclose(file);
    }
};

} // namespace

// Lets lookups ignore how a part name is written: backslashes become slashes and leading slashes
// are dropped before asciiLower is applied, e.g. "/xl\workbook.xml" becomes "xl/workbook.xml"; a
// name of only slashes becomes empty.
std::string ZipPackage::normalise(std::string_view partName) {
    std::string s(partName);
    std::replace(s.begin(), s.end(), '\\', '/');
    size_t start = s.find_first_not_of('/');
    s.erase(0, start == std::string::npos ? s.size() : start);
    return asciiLower(s);
}

ZipPackage::ZipPackage(std::string_view bytes) : m_bytes(bytes) {
    // A zip archive starts with a local file header (or, when empty, with the end record).
    if (bytes.size() < 22 || bytes[0] != 'P' || bytes[1] != 'K')
        throw UnsupportedFormat();
    zip_error_t error;
    zip_error_init(&error);
    // With a 0 flag libzip does not free the buffer; m_bytes keeps viewing it, so the caller's
    // bytes must outlive the package.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw ReadError("The workbook cannot be read: out of memory.");
    }
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_archive) {
        int code = zip_error_code_zip(&error);
        std::string message = zip_error_strerror(&error);
        // The source is freed here only because opening failed; on success the archive owns it.
        zip_source_free(source);
        zip_error_fini(&error);
        // A file that begins like a zip entry but has no zip directory was cut off: damaged, not foreign.
        const bool startsWithEntry = bytes[2] == '\x03' && bytes[3] == '\x04';
        // Only a no-zip error on a file that does not start with a local header counts as foreign;
        // every other failure is reported as damage.
        if (code == ZIP_ER_NOZIP && !startsWithEntry)
            throw UnsupportedFormat();
        if (code == ZIP_ER_NOZIP)
            throw ReadError(
                "The workbook is damaged: the file ends before its zip directory (was it cut off?).");
        throw ReadError("The workbook is damaged: its zip directory cannot be read (" + message + ").");
    }
    zip_error_fini(&error);

    // A negative count leaves the reservation at 0 and the loop empty.
    zip_int64_t count = zip_get_num_entries(m_archive, 0);
    m_names.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names are taken as stored, without conversion; a missing name is kept as "" so that
        // m_names stays aligned with entry indexes.
        const char* name = zip_get_name(m_archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        m_names.emplace_back(name ? name : "");
        // The first entry of a given name wins, as in other readers.
        m_byName.emplace(normalise(m_names.back()), uint64_t(i));
    }
    // Deflate yields at most about 1032 bytes per byte it reads: an honest package, each part inflated
    // once, stays within this budget; one whose entries share compressed data does not.
    m_budget = std::min<uint64_t>(kMaxTotalBytes, (uint64_t(1) << 20) + uint64_t(bytes.size()) * 1100);
}

ZipPackage::~ZipPackage() {
    if (m_archive)
        zip_discard(m_archive);
}

std::optional<uint64_t> ZipPackage::find(std::string_view partName) const {
    auto it = m_byName.find(normalise(partName));
    if (it == m_byName.end())
        return std::nullopt;
    return it->second;
}

// Refuses an entry before any reading when its record is unreadable, when it is encrypted, or when
// it uses a method other than store or deflate. It also refuses one that claims more compressed
// bytes than the file holds, one larger than kMaxEntryBytes, or a stored entry with two different
// sizes. Fields libzip marks invalid read as 0.
ZipPackage::EntryInfo ZipPackage::info(uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, index, 0, &st) != 0)
        damaged(m_names.at(index), "has an unreadable directory entry");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw ReadError("The workbook cannot be read: part " + m_names.at(index) + " is encrypted.");
    EntryInfo e;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? uint16_t(st.comp_method) : 0;
    if (e.method != ZIP_CM_STORE && e.method != ZIP_CM_DEFLATE)
        throw ReadError("The workbook cannot be read: part " + m_names.at(index) +
                        " uses a compression method this program does not support.");
    if (e.compressedSize > m_bytes.size())
        damaged(m_names.at(index), "declares more data than the file holds");
    if (e.size > kMaxEntryBytes)
        throw ReadError("The workbook cannot be read: part " + m_names.at(index) + " is larger than 4 GiB.");
    if (e.method == ZIP_CM_STORE && e.size != e.compressedSize)
        damaged(m_names.at(index), "has inconsistent sizes");
    return e;
}

// Caps the declared size by what the compressed data could yield, so a record cannot make a caller
// reserve a huge size; e.g. 10 compressed bytes declaring 1 GB give 15,096.
uint64_t ZipPackage::plausibleSize(uint64_t index) const {
    EntryInfo e = info(index);
    return std::min({e.size, e.compressedSize * 1100 + 4096, kMaxEntryBytes});
}

// The total covers every stream of the package, so entries that share compressed data together
// still reach the limit.
void ZipPackage::charge(uint64_t bytes, uint64_t index) {
    m_inflated += bytes;
    if (m_inflated > m_budget)
        throw ReadError(
            "The workbook cannot be read: its parts unpack to far more data than such a file can hold "
            "(at part " +
            m_names.at(index) + ").");
}

// Inflates one entry chunk by chunk with zlib, checking size and CRC at the end.
class InflateSource final : public ByteSource {
public:
    InflateSource(ZipPackage& package, uint64_t index) : m_package(package), m_index(index) {
        m_info = package.info(index);
        // The bytes come raw, so inflation and the size and CRC check happen in this class.
        m_file.file = zip_fopen_index(package.m_archive, index, ZIP_FL_COMPRESSED);
        if (!m_file.file)
            damaged(name(), "cannot be opened");
        // The input buffer follows the compressed size between 4 KiB and 256 KiB, so a small part
        // does not get a large buffer.
        m_input.resize(size_t(std::clamp<uint64_t>(m_info.compressedSize, 4096, 256u << 10)));
        if (m_info.method == ZIP_CM_DEFLATE) {
            std::memset(&m_z, 0, sizeof m_z);
            // -MAX_WBITS selects raw deflate, because zip entries carry no zlib header or trailer.
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
                throw ReadError("The workbook cannot be read: out of memory.");
            m_zOpen = true;
        }
    }
    ~InflateSource() override {
        if (m_zOpen)
            inflateEnd(&m_z);
    }

    size_t read(char* destination, size_t capacity) override {
        // Once finished, every call returns 0, which is how ByteSource marks the end.
        if (m_done || capacity == 0)
            return 0;
        size_t produced = 0;
        if (m_info.method == ZIP_CM_STORE) {
            produced = readRaw(destination, capacity);
            if (produced == 0)
                finish();
        } else {
            m_z.next_out = reinterpret_cast<Bytef*>(destination);
            // avail_out is a uInt, so a larger capacity is served at most 1 GiB per call.
            m_z.avail_out = uInt(std::min<size_t>(capacity, 1u << 30));
            while (m_z.avail_out > 0) {
                if (m_z.avail_in == 0) {
                    size_t n = readRaw(m_input.data(), m_input.size());
                    m_z.next_in = reinterpret_cast<Bytef*>(m_input.data());
                    m_z.avail_in = uInt(n);
                    // The raw data is exhausted. If this call produced nothing, the stream stopped
                    // without its end marker. If it produced some bytes, they are returned and the
                    // next call reports the damage.
                    if (n == 0 && m_rawEnd) {
                        if (produced == 0 && m_z.avail_out == uInt(std::min<size_t>(capacity, 1u << 30)))
                            damaged(name(), "ends early");
                        break;
                    }
                }
                int rc = ::inflate(&m_z, Z_NO_FLUSH);
                // At the end marker the last bytes are counted and checked at once, so an
                // integrity error surfaces with the last data instead of on a later call.
                if (rc == Z_STREAM_END) {
                    produced = size_t(reinterpret_cast<char*>(m_z.next_out) - destination);
                    account(destination, produced);
                    finish();
                    return produced;
                }
                // Z_BUF_ERROR only means no progress was possible this round, which is normal when
                // the input has just run out.
                if (rc != Z_OK && rc != Z_BUF_ERROR)
                    damaged(name(), "holds damaged compressed data");
                if (rc == Z_BUF_ERROR && m_z.avail_in == 0 && m_rawEnd)
                    damaged(name(), "ends early");
            }
            produced = size_t(reinterpret_cast<char*>(m_z.next_out) - destination);
        }
        account(destination, produced);
        return produced;
    }

private:
    const std::string& name() const { return m_package.nameOf(m_index); }

    size_t readRaw(char* destination, size_t capacity) {
        if (m_rawEnd)
            return 0;
        zip_int64_t n = zip_fread(m_file.file, destination, capacity);
        if (n < 0) {
            if (zip_error_code_zip(zip_file_get_error(m_file.file)) == ZIP_ER_CRC)
                damaged(name(), "fails its integrity check (size or CRC)");
            damaged(name(), "cannot be read");
        }
        if (n == 0)
            m_rawEnd = true;
        return size_t(n);
    }

    // Each produced byte counts against the part's 4 GiB limit and the package budget, and goes
    // into the running CRC.
    void account(const char* data, size_t n) {
        if (n == 0)
            return;
        m_total += n;
        if (m_total > ZipPackage::kMaxEntryBytes)
            throw ReadError("The workbook cannot be read: part " + name() + " is larger than 4 GiB.");
        m_package.charge(n, m_index);
        m_crc = libdeflate_crc32(m_crc, data, n);
    }

    // Compares the byte count and CRC with the directory record.
    void finish() {
        m_done = true;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // fuzzing: let mutated parts reach the XML readers
        if (m_total != m_info.size || m_crc != m_info.crc)
            damaged(name(), "fails its integrity check (size or CRC)");
#endif
    }

    ZipPackage& m_package;
    uint64_t m_index;
    ZipPackage::EntryInfo m_info;
    ZipFile m_file;
    std::vector<char> m_input;
    // Initialised only for deflate entries; m_zOpen records whether inflateEnd is owed.
    z_stream m_z;
    bool m_zOpen = false;
    bool m_rawEnd = false;
    bool m_done = false;
    uint64_t m_total = 0;
    uint32_t m_crc = 0;
};

// Each call opens a fresh stream that holds a reference to the package and charges its budget, so
// the package must outlive it.
std::unique_ptr<ByteSource> ZipPackage::stream(uint64_t index) {
    return std::make_unique<InflateSource>(*this, index);
}

// Inflates a whole part into a string. Each growth of the string is charged to m_memory before the
// resize, and Release gives all of it back when read() returns or throws.
std::string ZipPackage::read(uint64_t index) {
    InflateSource source(*this, index);
    std::string out;
    // Grow by what the data yields; the declared size only sets the first step, within reason.
    EntryInfo e = info(index);
    // e.g. 100 KB declared with 5 KB compressed gives steps of 100 KB, while 1 GB declared from 1
    // KiB compressed gives steps of 1,130,496 bytes.
    size_t step = size_t(std::clamp<uint64_t>(std::min<uint64_t>(e.size, e.compressedSize * 1100 + 4096),
                                              4096, uint64_t(64) << 20));
    size_t used = 0;
    uint64_t charged = 0; // the part is held while its reader parses it: charged until then only
    struct Release {
        MemoryBudget* memory;
        uint64_t& charged;
        ~Release() {
            if (memory)
                memory->release(charged);
        }
    } release{m_memory, charged};
    for (;;) {
        // When fewer than 4 KiB are free, the string grows to the larger of twice its size and one
        // step past what is used, so an underestimated size costs few resizes.
        if (out.size() - used < 4096) {
            const size_t grown = std::max(out.size() * 2, used + step);
            if (m_memory) {
                // The new size is charged before the resize, so an over-budget part throws before
                // the memory is asked for.
                m_memory->charge(grown, [&] {
                    return "partea " + nameOf(index) + " se dezarhiveaza in peste " + megabytes(used);
                });
                charged += grown;
            }
            out.resize(grown);
        }
        size_t n = source.read(out.data() + used, out.size() - used);
        if (n == 0)
            break;
        used += n;
    }
    // Trims the string to the bytes actually inflated.
    out.resize(used);
    return out;
}

} // namespace brindlo::sheet
