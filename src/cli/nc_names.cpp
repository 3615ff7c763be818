#include "cli/nc_names.h"

#include <vector>

#include "protocol/nc_text.h"

namespace ncferry::cli {

std::optional<std::string> NcNameProblem(std::string_view name) {
    if (name.empty()) return "an empty name";
    for (std::size_t i = 0; i < name.size(); i += protocol::GbkCharWidth(name, i)) {
        if (protocol::GbkCharWidth(name, i) == 2) continue;
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return "a control character";
        if (c == ' ') return "a space";
        if (c == '*' || c == '?') return "a wildcard (* or ?)";
        if (c == '/' || c == '\\') return "a path separator";
        if (c >= 0x80) return "a byte that is no character of the NC's code page";
    }
    const std::size_t dot = protocol::GbkFind(name, '.');
    const std::string_view stem = name.substr(0, dot);
    if (stem.empty()) return "no name before the extension";
    if (stem.size() > kMaxNcNameBytes) {
        return "a name of " + std::to_string(stem.size()) + " bytes; the NC holds " +
               std::to_string(kMaxNcNameBytes) + " at most";
    }
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot + 1);
        if (protocol::GbkFind(extension, '.') != std::string_view::npos) return "two dots";
        if (extension.size() > kMaxNcExtensionBytes) {
            return "an extension of " + std::to_string(extension.size()) +
                   " bytes; the NC holds " + std::to_string(kMaxNcExtensionBytes) + " at most";
        }
    }
    return std::nullopt;
}

bool HasPattern(std::string_view name) {
    return protocol::GbkFind(name, '*') != std::string_view::npos ||
           protocol::GbkFind(name, '?') != std::string_view::npos;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Iterative with one back-track point: linear enough for names of a few bytes, and never
    // exponential whatever the pattern.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        const std::size_t pw = p < pattern.size() ? protocol::GbkCharWidth(pattern, p) : 0;
        const std::size_t nw = protocol::GbkCharWidth(name, n);
        if (pw == 1 && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (pw == 1 && pattern[p] == '?') {
            p += 1;
            n += nw;
        } else if (pw != 0 && pw == nw && pattern.substr(p, pw) == name.substr(n, nw)) {
            p += pw;
            n += nw;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starN += protocol::GbkCharWidth(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<std::string> LocalNameProblem(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return "not a name for a local file";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '/') return "it holds a slash";
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    }
    return std::nullopt;
}

}  // namespace ncferry::cli
