#pragma once
// What reading one workbook may cost in memory, and the account of it kept while reading: the file's
// bytes, the cells and rows of every sheet, the texts, and the parts unpacked whole. Every growth of
// those is asked of the budget first, so a workbook that would need more than the machine can give is
// refused with a message saying what was too large, before the allocator is asked for it. Free of Qt.
#include "sheetimport/Workbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace brindlo::sheet {

// The most memory reading one workbook may take, the file's bytes included: half of the machine's
// physical memory (and of a memory limit set on the process's group), and no more than the address
// space the process has left (RLIMIT_AS) less 256 MiB for the rest of the program. The environment
// variable BRINDLO_READ_MEMORY_MB (a whole number of megabytes) lowers it, never raises it.
uint64_t readMemoryLimit();

// The longest text a cell or a shared string may hold, in bytes, as stored and as decoded: a
// spreadsheet cell holds at most 32,767 characters (some 100 KB of UTF-8); this is ten times that.
inline constexpr size_t kMaxTextBytes = size_t(1) << 20;

// "1.234.567": a count with the thousands grouped as Romanian texts write them.
std::string groupedNumber(uint64_t n);
// Bytes as whole megabytes, rounded up ("1.450 MB").
std::string megabytes(uint64_t bytes);

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t limit) : m_limit(limit) {}

    uint64_t limit() const { return m_limit; }
    uint64_t used() const { return m_used; }
    uint64_t left() const { return m_limit - m_used; }

    // Takes `bytes` more; when they do not fit, throws WorkbookTooLarge saying `describe()` (what was
    // too large, as a Romanian phrase) and the limit.
    template <class Describe> void charge(uint64_t bytes, Describe&& describe) {
        if (bytes > left())
            refuse(describe());
        m_used += bytes;
    }
    void release(uint64_t bytes) { m_used -= std::min(bytes, m_used); }
    [[noreturn]] void refuse(const std::string& what) const;

    // Grows the storage of a vector or string to hold at least `needed` elements: to twice its
    // capacity, or by an eighth when that is all that fits. The new block is charged while the old
    // one is still held (as it is while the elements move), then the old one is released.
    template <class Container, class Describe>
    void grow(Container& c, size_t needed, Describe&& describe) {
        constexpr uint64_t size = sizeof(typename Container::value_type);
        const uint64_t old = uint64_t(c.capacity()) * size;
        uint64_t count = std::max<uint64_t>({uint64_t(c.capacity()) * 2, needed, 64});
        if (count * size > left())
            count = std::max<uint64_t>(c.capacity() + c.capacity() / 8, needed);
        if (count * size > left())
            refuse(describe());
        c.reserve(size_t(count));
        m_used = m_used + uint64_t(c.capacity()) * size - std::min(old, m_used);
    }
    // Makes room for one more element at the end of `c` (see grow).
    template <class Container, class Describe> void roomForOne(Container& c, Describe&& describe) {
        if (c.size() == c.capacity()) [[unlikely]]
            grow(c, c.size() + 1, describe);
    }
    // Reserves what a hint from the file asks, as far as half of what is left allows; never refuses.
    template <class Container> void reserveHint(Container& c, uint64_t count) {
        constexpr uint64_t size = sizeof(typename Container::value_type);
        count = std::min(count, left() / 2 / size);
        if (count <= c.capacity())
            return;
        const uint64_t old = uint64_t(c.capacity()) * size;
        c.reserve(size_t(count));
        m_used = m_used + uint64_t(c.capacity()) * size - std::min(old, m_used);
    }

private:
    uint64_t m_limit;
    uint64_t m_used = 0;
};

} // namespace brindlo::sheet
