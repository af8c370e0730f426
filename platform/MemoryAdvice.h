#pragma once
// Hints to the operating system about large buffers. Free of Qt.
#include <cstddef>

namespace brindlo::platform {

// Asks for the memory at [data, data + bytes) to be backed by huge pages where the system offers them
// on request (Linux transparent huge pages in "madvise" mode). Call it on a freshly reserved buffer of
// many megabytes, before it is filled: filling it then takes far fewer page faults. Does nothing for
// small buffers and on systems without such pages.
void adviseHugePages(const void* data, size_t bytes);

} // namespace brindlo::platform
