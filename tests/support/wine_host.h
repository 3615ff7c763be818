// What a test program under Wine asks of the Linux machine Wine runs on, through the host
// program tests/windows/wine_host (started by tests/windows/window_test.sh, its port in
// NCFERRY_WINE_HOST): the Linux simulator, pseudo-terminals that Wine maps to COM ports, and
// watches on files. One connection per thing asked for, opened with the token the host was
// given (NCFERRY_WINE_HOST_TOKEN); the host releases it when the connection closes, so a test
// that dies leaves nothing running.
//
// A request is lines; the reply is lines up to "ok", or one "error TEXT" line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ncferry::testing {

class WineHost {
  public:
    // Connects; throws std::runtime_error with what to do when no host runs.
    WineHost();
    ~WineHost();
    WineHost(const WineHost&) = delete;
    WineHost& operator=(const WineHost&) = delete;

    // Sends the lines and returns the reply's lines before "ok"; throws on "error".
    std::vector<std::string> Ask(const std::vector<std::string>& request);
    // The value of the reply line "key VALUE", or empty.
    static std::string Value(const std::vector<std::string>& reply, const std::string& key);
    // The Linux path of a path of this program (Wine's drive Z: and the rest).
    static std::string UnixPath(const std::filesystem::path& path);

  private:
    std::string ReadLine();
    std::uintptr_t socket_ = ~std::uintptr_t{0};
    std::string buffer_;
};

}  // namespace ncferry::testing
