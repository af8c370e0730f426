#pragma once
// The zip container of an Office Open XML package, read from memory.
//
// Part names are matched the way producers need: without a leading slash, with backslashes taken as
// slashes and without regard to case. Inflating is bounded by what the data actually yields, never by
// the sizes the headers declare: each entry and the package as a whole have a budget, and the CRC of
// every entry is checked.
#include "sheetimport/XmlScanner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct zip;

namespace brindlo::sheet {

class MemoryBudget;

class ZipPackage {
public:
    // Throws UnsupportedFormat when `bytes` is not a zip archive, ReadError when it is a damaged one.
    // `bytes` must outlive the package.
    explicit ZipPackage(std::string_view bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Index of the entry named `partName` (see above), or nothing.
    std::optional<uint64_t> find(std::string_view partName) const;
    const std::string& nameOf(uint64_t index) const { return m_names.at(index); }
    uint64_t entryCount() const { return m_names.size(); }

    // The whole inflated content of an entry. Throws ReadError when it is damaged or over budget, and
    // WorkbookTooLarge when it would not fit in the memory budget given to chargeWholePartsTo.
    std::string read(uint64_t index);
    // The memory budget that read() asks before it grows a part held whole (null: none).
    void chargeWholePartsTo(MemoryBudget* budget) { m_memory = budget; }
    // A streaming reader of the inflated content, for parts too large to hold whole.
    std::unique_ptr<ByteSource> stream(uint64_t index);

    // What the entry's headers declare its inflated size to be, bounded by what its compressed data
    // can yield: a hint for sizing buffers, never trusted beyond that.
    uint64_t plausibleSize(uint64_t index) const;

    // Normalised form of a part name as used for lookups.
    static std::string normalise(std::string_view partName);

    static constexpr uint64_t kMaxEntryBytes = uint64_t(4) << 30;  // 4 GiB inflated per part
    static constexpr uint64_t kMaxTotalBytes = uint64_t(16) << 30; // and 16 GiB per package

private:
    friend class InflateSource;
    struct EntryInfo {
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint32_t crc = 0;
        uint16_t method = 0;
    };
    EntryInfo info(uint64_t index) const;
    void charge(uint64_t bytes, uint64_t index); // counts inflated bytes against the package budget

    std::string_view m_bytes;
    zip* m_archive = nullptr;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, uint64_t> m_byName; // normalised, lower-case name -> index
    uint64_t m_inflated = 0;
    uint64_t m_budget = 0;
    MemoryBudget* m_memory = nullptr;
};

} // namespace brindlo::sheet
