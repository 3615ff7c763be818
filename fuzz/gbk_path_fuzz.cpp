// Any remote path, split as the tool, the window's directory state and the simulator split
// it: every piece ends on a character boundary, no piece holds a separator of its own, and
// the three agree on where the name begins.
#include <cstdint>
#include <string>
#include <string_view>

#include "browser/directory_state.h"
#include "browser/find_last.h"
#include "cli/remote_path.h"
#include "protocol/nc_text.h"
#include "sim/nc_path.h"

using namespace ncferry;

namespace {

// No separator stands alone in `part`, and it does not end inside a character.
bool Whole(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size()) {
        const std::size_t width = protocol::GbkCharWidth(part, i);
        if (width == 1 && (part[i] == '\\' || part[i] == '/')) return false;
        i += width;
    }
    return i == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Long paths only repeat what short ones reach, at a cost that grows with depth times
    // length (each step up searches the whole text, as the window's directory state does).
    if (size > 128) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parts = cli::RemoteComponents(text);
    for (const auto& part : parts) {
        if (part.empty() || !Whole(part)) __builtin_trap();
    }
    const cli::RemoteName split = cli::SplitRemote(text);
    if (!parts.empty() && split.name != parts.back()) __builtin_trap();

    // The window: into each directory, then up again to the root.
    browser::DirectoryState state;
    std::size_t entered = 0;
    for (const auto& part : parts) {
        if (!state.Enter(part)) break;
        ++entered;
    }
    for (; entered > 0; --entered) {
        state.PathUp();
        state.CommandUp();
    }
    if (!state.PathIsRoot() || !state.CommandIsRoot()) __builtin_trap();

    // The simulator: a path it takes has whole components only.
    sim::NcPath path;
    if (sim::ParseFilePath(text, path) || sim::ParseDirPath(text, path)) {
        for (const auto& part : path.Parts()) {
            if (!Whole(part.View())) __builtin_trap();
        }
    }
    (void)browser::FindLast(text, "\\");
    return 0;
}
