/*
 * Works out the memory ceiling for reading a workbook from the platform's figures and an
 * environment override. It formats counts and sizes for messages and builds the error MemoryBudget
 * raises on refusal.
 */
#include "sheetimport/ReadBudget.h"

#include "platform/MemorySize.h"

#include <cstdlib>

namespace brindlo::sheet {

uint64_t readMemoryLimit() {
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    const platform::MemoryRoom room = platform::memoryRoom();
    // Half of the smaller of physical memory and the group limit.
    uint64_t limit = std::min(room.physical, room.groupLimit) / 2;
    const uint64_t reserve = 256 * kMiB; // threads, buffers and the rest of the program
    // When the address space left is at most the reserve, the limit becomes 0.
    limit = std::min(limit, room.addressSpaceLeft > reserve ? room.addressSpaceLeft - reserve : 0);
    if (const char* setting = std::getenv("BRINDLO_READ_MEMORY_MB")) {
        char* end = nullptr;
        const unsigned long long mb = std::strtoull(setting, &end, 10);
        // Only a string made wholly of decimal digits counts. Values of 2^40 MB or more are
        // ignored, so the product with 2^20 stays below 2^64.
        if (end != setting && *end == '\0' && mb < (uint64_t(1) << 40))
            limit = std::min(limit, uint64_t(mb) * kMiB);
    }
    return limit;
}

std::string groupedNumber(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before each group of three digits counted from the right: 1234567 gives
        // "1.234.567".
        if (i && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

std::string megabytes(uint64_t bytes) {
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    // Rounds up: 1 byte gives "1 MB" and 0 bytes gives "0 MB".
    return groupedNumber(bytes / kMiB + (bytes % kMiB ? 1 : 0)) + " MB";
}

void MemoryBudget::refuse(const std::string& what) const {
    throw WorkbookTooLarge(what + ", mai mult decat memoria pe care o poate folosi citirea unui fisier pe "
                                  "acest calculator (" +
                           megabytes(m_limit) + ")");
}

} // namespace brindlo::sheet
