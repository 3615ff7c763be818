#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "cli/terminal.h"

namespace ncferry::cli {

namespace {

// Redraw at most this often, so a fast loopback transfer does not spend its time drawing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int TerminalWidth(int fd) {
    const int columns = TerminalColumns(fd);
    return columns >= 20 ? columns : 80;
}

// Columns a UTF-8 text takes, counting a CJK character as two.
int Columns(const std::string& text) {
    int columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        columns += c >= 0xE0 ? 2 : 1;
    }
    return columns;
}

// The label cut on a character boundary to at most `columns`.
std::string Fit(const std::string& text, int columns) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const int w = c >= 0xE0 ? 2 : 1;
        if (used + w > columns) break;
        out.append(text, i, n);
        used += w;
        i += n;
    }
    return out;
}

std::string Clock(double seconds) {
    const auto s = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

std::string HumanBytes(double bytes) {
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

ProgressBar::ProgressBar(int fd, std::string label, bool enabled)
    : fd_(fd), active_(enabled && IsTerminal(fd)), label_(std::move(label)) {}

void ProgressBar::Start(std::uint64_t total) {
    total_ = total;
    start_ = std::chrono::steady_clock::now();
    Draw(0);
}

void ProgressBar::Update(std::uint64_t done) {
    done_ = done;
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval && done < total_) return;
    Draw(done);
}

std::string ProgressBar::Line(const std::string& label, std::uint64_t done, std::uint64_t total,
                              double seconds, int width) {
    done = std::min(done, total);
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    const double rate = seconds > 0.05 ? static_cast<double>(done) / seconds : 0;
    // Appended piece by piece: GCC 12 takes "text" + a temporary for an overlapping copy
    // (-Wrestrict) once it is inlined.
    std::string tail = " ";
    tail.append(std::to_string(percent)).append("% ").append(HumanBytes(double(done)));
    tail.append("/").append(HumanBytes(double(total)));
    if (rate > 0) {
        tail.append(" ").append(HumanBytes(rate)).append("/s");
        tail.append(done < total ? " ETA " : " in ");
        tail.append(Clock(done < total ? double(total - done) / rate : seconds));
    }
    // The label takes at most a third of the line; the bar what is left, 10 to 30 columns.
    const int labelColumns = std::min(Columns(label), std::max(8, width / 3));
    const int barColumns =
        std::clamp(width - 1 - labelColumns - 3 - Columns(tail), 0, 30);
    std::string line = Fit(label, labelColumns);
    if (barColumns >= 10) {
        const int filled = percent * barColumns / 100;
        line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(barColumns - filled), ' ') + "]";
    }
    line += tail;
    return Fit(line, width - 1);
}

void ProgressBar::Draw(std::uint64_t done) {
    if (!active_) return;
    lastDraw_ = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(lastDraw_ - start_).count();
    // Clears the rest of the old line, in case this one is shorter.
    std::string text = "\r";
    text.append(Line(label_, done, total_, seconds, TerminalWidth(fd_))).append("\x1b[K");
    WriteAllOrGiveUp(fd_, text);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (active_ && drawn_) {
        Draw(done_ > total_ ? total_ : done_);
        WriteAllOrGiveUp(fd_, "\n");
    }
    drawn_ = false;
}

}  // namespace ncferry::cli
