#include "cli/remote_path.h"

namespace ncferry::cli {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::vector<std::string> RemoteComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        std::size_t end = i;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > i) parts.emplace_back(path.substr(i, end - i));
        i = end;
    }
    return parts;
}

RemoteName SplitRemote(std::string_view path) {
    auto parts = RemoteComponents(path);
    RemoteName out{"\\", {}};
    if (parts.empty()) return out;
    out.name = std::move(parts.back());
    parts.pop_back();
    for (const auto& p : parts) out.directory += p + "\\";
    return out;
}

bool EndsInSeparator(std::string_view path) {
    return !path.empty() && IsSeparator(path.back());
}

}  // namespace ncferry::cli
