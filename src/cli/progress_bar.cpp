#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ncferry::cli {

namespace {

constexpr int kBarWidth = 30;
// Redraw at most this often, so a fast loopback transfer does not spend its time drawing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void WriteAll(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return;  // the bar is a courtesy; a failing terminal does not stop work
        at += static_cast<std::size_t>(n);
    }
}

}  // namespace

ProgressBar::ProgressBar(int fd, std::string label)
    : fd_(fd), active_(::isatty(fd) == 1), label_(std::move(label)) {}

void ProgressBar::Start(std::uint64_t total) {
    total_ = total;
    Draw(0);
}

void ProgressBar::Update(std::uint64_t done) {
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval && done < total_) return;
    Draw(done);
}

void ProgressBar::Draw(std::uint64_t done) {
    if (!active_) return;
    lastDraw_ = std::chrono::steady_clock::now();
    done = std::min(done, total_);
    const int percent = total_ == 0 ? 100 : static_cast<int>(done * 100 / total_);
    const int filled = percent * kBarWidth / 100;
    std::string line = "\r" + label_ + " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    char tail[64];
    std::snprintf(tail, sizeof tail, "] %3d%% %llu/%llu bytes", percent,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_));
    line += tail;
    WriteAll(fd_, line);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (active_ && drawn_) WriteAll(fd_, "\n");
    drawn_ = false;
}

}  // namespace ncferry::cli
