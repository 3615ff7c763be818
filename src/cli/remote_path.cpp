/*
 * Splits paths in the NC's encoding one GBK character at a time, so that a trail byte equal to a
 * backslash stays inside its name. SplitRemote builds on RemoteComponents and joins the parts
 * again in the NC's form.
 */
#include "cli/remote_path.h"

#include "protocol/nc_text.h"

namespace ncferry::cli {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::vector<std::string> RemoteComponents(std::string_view path) {
    // Character by character: the second byte of a GBK character may be a backslash.
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t width = protocol::GbkCharWidth(path, i);
        if (width == 1 && IsSeparator(path[i])) {
            if (!part.empty()) parts.push_back(std::move(part));
            // Needed after the move, which leaves the string in an unspecified state.
            part.clear();
        } else {
            part.append(path.substr(i, width));
        }
        i += width;
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

RemoteName SplitRemote(std::string_view path) {
    auto parts = RemoteComponents(path);
    // "A/B/C.NC" gives "\A\B\" and "C.NC"; "/" gives "\" and an empty name.
    RemoteName out{"\\", {}};
    if (parts.empty()) return out;
    out.name = std::move(parts.back());
    parts.pop_back();
    for (const auto& p : parts) out.directory += p + "\\";
    return out;
}

bool EndsInSeparator(std::string_view path) {
    return protocol::GbkEndsWith(path, '/') || protocol::GbkEndsWith(path, '\\');
}

}  // namespace ncferry::cli
