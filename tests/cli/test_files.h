// What the tool's end-to-end tests share: seeded random content, whole-file reads and writes,
// temporary folders, the two links and counts of trace lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/sim_process.h"

namespace ncferry::testing {

// Matched as a plain substring, with no trailing space, unlike patterns such as "block=2 ", where
// the space keeps block 20 from matching.
inline constexpr const char* kAbortBlock = "block=268435455";

enum class Via { Udp, Pty };

// gtest puts this into each test's name, so every link needs its own text of letters and digits.
inline std::string ViaName(const ::testing::TestParamInfo<Via>& info) {
    return info.param == Via::Udp ? "Udp" : "Pty";
}

// The tool's options that reach `sim` over the link `via`.
inline std::vector<std::string> LinkArgs(Via via, const SimProcess& sim) {
    if (via == Via::Udp) return {"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort())};
    return {"--serial", sim.PtyPath()};
}

// Each comparison adds 0 or 1, so a line holding `part` twice counts once.
inline int CountLines(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

// Owns its folder: the destructor deletes it with its contents, and copying is barred because two
// owners would delete the same folder.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ncferry-cli-XXXXXX").string();
        // mkdtemp writes the unique name over the X's, so it needs a writable buffer.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The standard fixes mt19937's sequence, so the same size and seed give the same bytes.
inline std::string Bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(random());
    return s;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace ncferry::testing
