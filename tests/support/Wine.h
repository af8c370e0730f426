#pragma once
// Whether a Windows test program runs under Wine rather than on Windows: where Wine differs from
// Windows in a way a test meets, the test says so and takes Wine's way under Wine only.
#ifdef _WIN32
#include <windows.h>
#endif

namespace brindlo::test {

inline bool runningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace brindlo::test
