// Stands in for the program that the shell starts for a file of a registered type:
//   platform_record_open RECORD FILE
// writes FILE, the path it was asked to open, into RECORD in UTF-8, and exits.
#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc); // the wide arguments, letters intact
    if (!argv || argc != 3)
        return 2;
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
    std::string opened(size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, opened.data(), n, nullptr, nullptr);
    FILE* record = _wfopen(argv[1], L"wb");
    if (!record)
        return 3;
    std::fwrite(opened.data(), 1, opened.size(), record);
    return std::fclose(record) == 0 ? 0 : 3;
}
#else
int main() {
    return 2; // the shell of a Linux desktop is not driven this way
}
#endif
