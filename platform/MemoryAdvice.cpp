/*
 * Marks the whole 2 MiB pages inside a buffer of at least 8 MiB for huge-page backing on Linux,
 * and does nothing elsewhere.
 */
#include "platform/MemoryAdvice.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace brindlo::platform {

void adviseHugePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (bytes < 4 * kHugePage)
        return;
    // begin rounds up and end rounds down to 2 MiB: 10 MiB from 0x1001000 gives 0x1200000 to
    // 0x1A00000, which is 8 MiB.
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace brindlo::platform
