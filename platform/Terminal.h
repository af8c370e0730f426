#pragma once
// The console of a command-line program: whether a standard stream is a terminal, and reading a line
// from the terminal without showing what is typed (for passwords).
#include <optional>
#include <string>

namespace brindlo::platform {

bool stdinIsTerminal();
bool stderrIsTerminal();

// Writes `prompt` to standard error, reads one line from standard input with the echo turned off,
// puts the echo back and ends the prompt's line. The line comes without its line end; nothing when
// standard input ends before a line feed and nothing was typed.
std::optional<std::string> readLineWithoutEcho(const std::string& prompt);

// One line from standard input without its line end ("\n" or "\r\n"); nothing at end of input.
std::optional<std::string> readLine();

} // namespace brindlo::platform
