#include "support/temp_folder.h"

#include <windows.h>

#include <random>

#include "protocol/windows_text.h"

namespace ncferry::testing {

// The C runtime has no mkdtemp: draw suffixes until CreateDirectory makes a new folder, which
// it does atomically, so two test programs never share one.
std::string MakeTempFolder(std::string pattern) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t suffix = pattern.size() >= 6 ? pattern.size() - 6 : pattern.size();
    std::random_device seed;
    std::mt19937 random(seed() ^ ::GetCurrentProcessId());
    std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = suffix; i < pattern.size(); ++i) pattern[i] = kLetters[letter(random)];
        if (::CreateDirectoryW(platform::Widen(pattern).c_str(), nullptr)) return pattern;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

}  // namespace ncferry::testing
