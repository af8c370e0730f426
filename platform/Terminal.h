#pragma once
// The console of a command-line program: whether a standard stream is a terminal, and reading a line
// from the terminal without showing what is typed (for passwords).
#include <optional>
#include <stdexcept>
#include <string>

namespace brindlo::platform {

bool stdinIsTerminal();
bool stderrIsTerminal();

// Ctrl+C or a request to end the program (SIGTERM; on Windows the console's Ctrl+C, Ctrl+Break and
// close events) came while readLineWithoutEcho waited: what was typed is dropped.
class PromptInterrupted : public std::runtime_error {
public:
    PromptInterrupted() : std::runtime_error("the prompt was interrupted") {}
};

// Writes `prompt` to standard error, reads one line from standard input with the echo turned off,
// puts the echo back and ends the prompt's line. The line comes without its line end; nothing when
// standard input ends before a line feed (a line is only what Enter ends). Ctrl+C or SIGTERM while it
// waits puts the echo back and throws PromptInterrupted at once, whatever handling those signals had
// (it is theirs again afterwards).
std::optional<std::string> readLineWithoutEcho(const std::string& prompt);

// One line from standard input without its line end ("\n" or "\r\n"); nothing at end of input.
std::optional<std::string> readLine();

// Standard output carries exactly the bytes written. On Windows it starts in text mode, where each "\n"
// becomes "\r\n" (a CSV's own "\r\n" then "\r\r\n"); elsewhere it is so already.
void useBinaryStandardOutput();

} // namespace brindlo::platform
