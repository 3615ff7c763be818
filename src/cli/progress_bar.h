// A one-line progress bar on a terminal, redrawn in place; silent when not given a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ncferry::cli {

class ProgressBar {
  public:
    // Draws on `fd` only when it is a terminal.
    explicit ProgressBar(int fd, std::string label);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { Finish(); }

    void Start(std::uint64_t total);
    void Update(std::uint64_t done);
    // Ends the line so later messages start on their own.
    void Finish();

  private:
    void Draw(std::uint64_t done);

    int fd_;
    bool active_;
    bool drawn_ = false;
    std::string label_;
    std::uint64_t total_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace ncferry::cli
