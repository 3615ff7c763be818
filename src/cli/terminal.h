// The standard streams and the terminal, as the tool's messages, progress bar and questions use
// them. Descriptors are the C runtime's: 0, 1 and 2 are stdin, stdout and stderr everywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ncferry::cli {

inline constexpr int kStdinFd = 0;
inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;

// Whether `fd` is a terminal (a console window on Windows).
bool IsTerminal(int fd);
// The terminal's width in columns; 0 when it cannot be told.
int TerminalColumns(int fd);
// Writes all of `text` to `fd`, giving up quietly where it cannot: messages and the bar are
// a courtesy, a failing terminal does not stop the work.
void WriteAllOrGiveUp(int fd, std::string_view text);
// Asks `question` on the controlling terminal (not stdin, which may carry a program); true
// only for an answer that starts with y. `cancelled` is asked while it waits: a Ctrl-C at the
// question is a no, not a keypress that does nothing.
bool ConfirmOnTerminal(const std::string& question, const std::function<bool()>& cancelled = {});

}  // namespace ncferry::cli
