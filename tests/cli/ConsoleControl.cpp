// console-control: does to the console of a running Windows console program what its user would, for
// the command-line tests. A process can be attached to one console only, and Ctrl+C sent to a console
// reaches every process attached to it: so a program of its own attaches to the tool's console (the tool
// runs on a hidden console of its own), and the test process keeps its own.
//
//   console-control ctrl-c PID        the console's CTRL_C_EVENT, as kill -INT does on Linux
//   console-control ctrl-break PID    CTRL_BREAK_EVENT
//   console-control prompt PID PROMPT TEXT ctrl-c|ctrl-break|key-ctrl-c
//       waits until PROMPT shows on the console, tells whether the console echoes what is typed, types
//       TEXT (no Enter), then interrupts: one of the events above, or Ctrl+C typed on the keyboard; waits
//       for the program to end (holding the console, which lives on), tells whether the console echoes
//       again, and prints the console's text. Its output, one line each:
//         echo during: on|off
//         echo after: on|off
//         screen: TEXT-OF-THE-CONSOLE
//
// Exit status: 0 done; 1 a step failed (said on standard error); 2 wrong arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "console-control: %s (error %lu)\n", what, GetLastError());
    return 1;
}

std::string utf8(const std::wstring& text) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The console's text up to the cursor's line, its rows' trailing blanks dropped.
std::wstring screenText() {
    const HANDLE out = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::wstring text;
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        std::wstring row(size_t(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), COORD{0, y}, &got);
            std::wstring line = row.substr(0, got);
            line.erase(line.find_last_not_of(L' ') + 1);
            text += (y ? L"\n" : L"") + line;
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    return text;
}

const char* echo() {
    const HANDLE in = openConsole(L"CONIN$");
    DWORD mode = 0;
    const bool known = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    return !known ? "unknown" : (mode & ENABLE_ECHO_INPUT) ? "on" : "off";
}

// Key presses and releases of `text` on the console's input, as typed; U+0003 is Ctrl+C.
bool type(const std::wstring& text) {
    const HANDLE in = openConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (wchar_t c : text) {
        INPUT_RECORD keys[2] = {};
        // Ctrl+C goes in as its press alone: with its release as well, Wine 8's console now and then
        // ended the tool as a second Ctrl+C would (status 0, in the middle of its message).
        const DWORD count = c == 3 ? 1 : 2;
        for (DWORD i = 0; i < count; ++i) {
            KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
            keys[i].EventType = KEY_EVENT;
            key.bKeyDown = i == 0;
            key.wRepeatCount = 1;
            key.uChar.UnicodeChar = c;
            if (c == 3) {
                key.wVirtualKeyCode = 'C';
                key.dwControlKeyState = LEFT_CTRL_PRESSED;
            } else {
                key.wVirtualKeyCode = LOBYTE(VkKeyScanW(c));
            }
        }
        DWORD written = 0;
        ok = ok && WriteConsoleInputW(in, keys, count, &written);
    }
    CloseHandle(in);
    return ok;
}

bool sendEvent(const std::string& name) {
    if (name == "key-ctrl-c")
        return type(L"\x03");
    // To every process on the console: this one has told its own handling to ignore it.
    return GenerateConsoleCtrlEvent(name == "ctrl-break" ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    const DWORD pid = DWORD(std::strtoul(argv[2], nullptr, 10));
    const bool prompt = command == "prompt" && argc == 6;
    if (!prompt && command != "ctrl-c" && command != "ctrl-break")
        return 2;

    const HANDLE tool = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!tool)
        return fail("the program is not running");
    FreeConsole();
    bool attached = false; // the program makes its console as it starts
    for (int i = 0; i < 100 && !attached; ++i) {
        attached = AttachConsole(pid);
        if (!attached && WaitForSingleObject(tool, 100) == WAIT_OBJECT_0)
            break;
    }
    if (!attached)
        return fail("cannot attach to the program's console");
    SetConsoleCtrlHandler(nullptr, TRUE); // the events this program sends do not end it

    if (!prompt)
        return sendEvent(command) ? 0 : fail("the console refused the event");

    const std::wstring promptText = wide(argv[3]);
    bool shown = false;
    for (int i = 0; i < 300 && !shown; ++i) { // 30 s at most
        shown = screenText().find(promptText) != std::wstring::npos;
        if (!shown && WaitForSingleObject(tool, 100) == WAIT_OBJECT_0)
            break;
    }
    if (!shown)
        return std::fprintf(stderr, "console-control: no prompt; the console shows:\n%s\n",
                            utf8(screenText()).c_str()),
               1;
    std::printf("echo during: %s\n", echo());
    if (!type(wide(argv[4])))
        return fail("cannot type on the console");
    Sleep(200); // the console hands the keys over
    if (!sendEvent(argv[5]))
        return fail("the console refused the event");
    if (WaitForSingleObject(tool, 30000) != WAIT_OBJECT_0)
        return fail("the program still runs 30 s after the interrupt");
    std::printf("echo after: %s\n", echo());
    std::printf("screen: %s\n", utf8(screenText()).c_str());
    return 0;
}
