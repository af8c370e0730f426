// libFuzzer target over whole files: the input is read as a workbook (zip container and all).
#include "fuzz/FuzzWalk.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brindlo::sheet::fuzz::readAndWalk(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
