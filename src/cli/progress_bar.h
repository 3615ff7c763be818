// A one-line progress bar on a terminal, redrawn in place: the file's name, a bar, bytes, rate
// and time left, cut to the terminal's width. Silent when not given a terminal or with -q.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ncferry::cli {

class ProgressBar {
  public:
    // Draws on `fd` only when it is a terminal and `enabled`.
    ProgressBar(int fd, std::string label, bool enabled = true);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { Finish(); }

    void Start(std::uint64_t total);
    void Update(std::uint64_t done);
    // Ends the line so later messages start on their own.
    void Finish();

    // The line as drawn for `done` of the total after `seconds`, at most `width` columns.
    static std::string Line(const std::string& label, std::uint64_t done, std::uint64_t total,
                            double seconds, int width);

  private:
    void Draw(std::uint64_t done);

    int fd_;
    bool active_;
    bool drawn_ = false;
    std::string label_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point lastDraw_{};
};

// "1.5 MiB", "300 B".
std::string HumanBytes(double bytes);

}  // namespace ncferry::cli
