/*
 * Reads a program whole into memory for planning a restart, and writes the resulting stream to a
 * temporary file while working out how many of its bytes precede the program's own.
 */
#include "dnc/restart_spool.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "dnc/spool_file.h"
#include "fileservice/local_file.h"

namespace ncferry::dnc {

bool ReadWholeProgram(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    fileservice::LocalFile file;
    // Failures go through here so that out is left empty, not holding part of a program.
    const auto fail = [&](const std::string& why) {
        out.clear();
        error = path + ": " + why;
        return false;
    };
    if (!file.Open(path)) return fail(file.Error());
    if (static_cast<std::uint64_t>(file.Size()) > kMaxRestartProgram) {
        return fail("larger than the 1 GiB a restart reads");
    }
    out.reserve(static_cast<std::size_t>(file.Size()));
    std::array<char, 65536> buffer;
    for (;;) {
        const std::ptrdiff_t n = file.Read(buffer.data(), buffer.size());
        if (n < 0) return fail(file.Error());
        if (n == 0) break;
        // Checked again before each append, because the file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > kMaxRestartProgram) {
            return fail("larger than the 1 GiB a restart reads");
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

bool SpoolRestart(std::string_view program, const RestartPlan& plan, SpooledRestart& out,
                  std::string& error) {
    const std::string stream = RestartStream(program, plan);
    if (!WriteSpoolFile("ncferry-gui-restart-", stream, out.path, error)) return false;
    // For a 1,000-byte program started at 400, rest is 600; a 640-byte stream then has a prefix of
    // 40.
    const std::size_t rest = program.size() - std::min(plan.startOffset, program.size());
    out.prefix = stream.size() >= rest ? stream.size() - rest : 0;
    return true;
}

}  // namespace ncferry::dnc
