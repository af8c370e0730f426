#include "platform/MemorySize.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#else
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

#ifdef _WIN32

MemoryRoom memoryRoom() {
    MemoryRoom room;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        room.physical = status.ullTotalPhys;
        room.addressSpaceLeft = status.ullAvailVirtual;
    }
    // A job object the process runs in (an administrator's or a terminal server's limit) may cap what
    // the process, or all the job's processes together, commit.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) {
        const DWORD flags = job.BasicLimitInformation.LimitFlags;
        if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
            room.groupLimit = job.ProcessMemoryLimit;
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
            room.groupLimit = std::min<uint64_t>(room.groupLimit, job.JobMemoryLimit);
    }
    return room;
}

#else

namespace {

// The first number of a small text file, or nothing ("max", absent, unreadable).
bool firstNumber(const char* path, unsigned long long& value) {
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    const bool read = std::fscanf(file, "%llu", &value) == 1;
    std::fclose(file);
    return read;
}

} // namespace

MemoryRoom memoryRoom() {
    MemoryRoom room;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        room.physical = uint64_t(pages) * uint64_t(pageSize);
#ifdef __linux__
    unsigned long long group = 0;
    if (firstNumber("/sys/fs/cgroup/memory.max", group) ||           // cgroup v2
        firstNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes", group)) // v1 (a huge number: none)
        room.groupLimit = group;
#endif
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        uint64_t mapped = 0;
#ifdef __linux__
        unsigned long long mappedPages = 0;
        if (firstNumber("/proc/self/statm", mappedPages) && pageSize > 0)
            mapped = uint64_t(mappedPages) * uint64_t(pageSize);
#endif
        room.addressSpaceLeft = uint64_t(limit.rlim_cur) > mapped ? uint64_t(limit.rlim_cur) - mapped : 0;
    }
    return room;
}

#endif

} // namespace brindlo::platform
