/*
 * Judges names before they go to the NC or the local disk, and matches listed names against * and
 * ? patterns. The checks return the reason for a refusal, or nothing when the name will do. Text
 * for the NC is stepped through by whole GBK characters, while the local check reads its UTF-8
 * byte by byte.
 */
#include "cli/nc_names.h"

#include <vector>

#include "protocol/nc_text.h"

namespace ncferry::cli {

std::optional<std::string> NcNameProblem(std::string_view name, bool directory) {
    if (name.empty()) return "an empty name";
    std::vector<std::size_t> dots;
    for (std::size_t i = 0; i < name.size(); i += protocol::GbkCharWidth(name, i)) {
        // The second byte of a GBK character may be 0x5C, the backslash, so a two-byte character
        // is passed over whole and never taken for a separator.
        if (protocol::GbkCharWidth(name, i) == 2) continue;
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0) return "a zero byte";
        if (c == '*' || c == '?') return "a wildcard (* or ?)";
        if (c == '/' || c == '\\') return "a path separator";
        if (c >= 0x80) return "a byte that is no character of the NC's code page";
        if (c == '.') dots.push_back(i);
    }
    const auto tooLong = [](const char* what, std::size_t size, std::size_t most) {
        return std::string(what) + std::to_string(size) + " bytes; the NC holds " +
               std::to_string(most) + " at most";
    };
    // A directory shows its name field alone; a file its name, a point and its extension, or
    // without a point the name field alone.
    if (directory || dots.empty()) {
        if (name.size() <= kMaxNcNameBytes) return std::nullopt;
        return tooLong("a name of ", name.size(), kMaxNcNameBytes);
    }
    // Any point may divide name from extension. PART.1.LONGNC fails at its first point, with 8
    // bytes behind it, and passes at its second, with 6 before and 6 behind.
    for (const std::size_t dot : dots) {
        if (dot <= kMaxNcNameBytes && name.size() - dot - 1 <= kMaxNcExtensionBytes) {
            return std::nullopt;
        }
    }
    if (dots.front() > kMaxNcNameBytes) return tooLong("a name of ", dots.front(), kMaxNcNameBytes);
    return tooLong("an extension of ", name.size() - dots.back() - 1, kMaxNcExtensionBytes);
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
            // The last * takes one more character and matching resumes behind it. With *.NC and
            // A.B.NC the first point matches, N fails against B, and the star grows until it holds
            // A.B.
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
        // Unsigned, because a UTF-8 byte from 0x80 up may be negative as a char and would then
        // pass for a control character.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '/') return "it holds a slash";
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    }
    return std::nullopt;
}

}  // namespace ncferry::cli
