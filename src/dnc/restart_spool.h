// The files around a restart of a broken-off run from a window: the whole program read to plan
// it, and the restart stream spooled to a temporary file that the ordinary run then sends.
#pragma once

#include <cstddef>
#include <string>

#include "dnc/restart.h"

namespace ncferry::dnc {

// A restart needs the whole program in memory; larger programs are not restarted.
inline constexpr std::size_t kMaxRestartProgram = std::size_t(1) << 30;

// Reads the whole file; false with `error` ("PATH: reason") when it cannot.
bool ReadWholeProgram(const std::string& path, std::string& out, std::string& error);

// The restart stream of an accepted plan, spooled to a new file of the temporary folder
// (TMPDIR) for the ordinary run to send.
struct SpooledRestart {
    std::string path;
    // Bytes of the stream in front of the program's restart line (the kept "%" line and the
    // preamble): where the stream's offsets turn into the program's.
    std::size_t prefix = 0;
};

// False with `error` when the file cannot be written (nothing is left behind then).
bool SpoolRestart(std::string_view program, const RestartPlan& plan, SpooledRestart& out,
                  std::string& error);

}  // namespace ncferry::dnc
