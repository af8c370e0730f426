#pragma once
// How much memory the process can have: the figures a reader of large files sizes its budget from.
// Free of Qt.
#include <cstdint>

namespace brindlo::platform {

struct MemoryRoom {
    static constexpr uint64_t kUnlimited = UINT64_MAX;
    uint64_t physical = kUnlimited;         // the machine's physical memory (unknown: kUnlimited)
    uint64_t groupLimit = kUnlimited;       // a memory limit set on the process's group (Linux cgroup,
                                            // Windows job object)
    uint64_t addressSpaceLeft = kUnlimited; // what the process may still map: its address-space limit
                                            // (RLIMIT_AS) less what it maps now; Windows: the virtual
                                            // address space left
};

// Asked afresh at each call (a few system calls).
MemoryRoom memoryRoom();

} // namespace brindlo::platform
