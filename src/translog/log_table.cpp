// `ncferry log`: the records as a table for a terminal, and the --nc filter.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/utf8.h"
#include "translog/log_filter.h"
#include "translog/log_table.h"
#include "translog/utc_time.h"

namespace ncferry::translog {
namespace {

constexpr std::size_t kTableWidth = 100;
constexpr std::string_view kEllipsis = "\u2026";

// Columns a code point takes on a terminal: East Asian wide characters (NC paths and result
// texts may be Chinese) take two, combining marks none.
std::size_t CodePointWidth(char32_t cp) {
    if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) ||
        (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F))
        return 0;
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
        (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
        (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
        (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
        (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD))
        return 2;
    return 1;
}

// A field as a cell: each piece is one character and its width. Control characters become '?'
// so nothing in a log can move the cursor or change the terminal; bytes that are not UTF-8
// become U+FFFD.
struct Cell {
    std::vector<std::pair<std::string, std::size_t>> chars;
    std::size_t width = 0;
};

Cell MakeCell(std::string_view text) {
    Cell cell;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = json::Utf8Sequence(text, i, cp);
        std::string ch;
        if (n == 0) {
            cp = 0xFFFD;
            json::AppendUtf8(ch, cp);
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            ch = "?";
        } else {
            ch.assign(text.substr(i, n));
        }
        i += n == 0 ? 1 : n;
        const std::size_t width = ch == "?" ? 1 : CodePointWidth(cp);
        cell.chars.emplace_back(std::move(ch), width);
        cell.width += width;
    }
    return cell;
}

// The cell in at most `width` columns, cut with an ellipsis at the front (keeping the end,
// which names the file) or at the back, then padded to `width`.
std::string Fit(const Cell& cell, std::size_t width, bool keepEnd, bool alignRight = false) {
    std::string text;
    std::size_t used = 0;
    if (cell.width <= width) {
        for (const auto& [ch, w] : cell.chars) text += ch;
        used = cell.width;
    } else if (width > 0) {
        std::vector<const std::string*> kept;
        used = 1;  // the ellipsis
        if (keepEnd) {
            for (auto it = cell.chars.rbegin(); it != cell.chars.rend(); ++it) {
                if (used + it->second > width) break;
                used += it->second;
                kept.push_back(&it->first);
            }
            text = kEllipsis;
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) text += **it;
        } else {
            for (const auto& [ch, w] : cell.chars) {
                if (used + w > width) break;
                used += w;
                text += ch;
            }
            text += kEllipsis;
        }
    }
    const std::string pad(width - used, ' ');
    return alignRight ? pad + text : text + pad;
}

// The NC as the link reached it: "192.168.1.20:502/1", a serial device's path and its ID.
std::string AddressText(const Record& r) {
    // Piece by piece: ":" + std::to_string(...) trips a false -Wrestrict of GCC 12.
    std::string text = r.address;
    if (r.link != "serial" && r.port) {
        text += ':';
        text += std::to_string(*r.port);
    }
    if (r.deviceId) {
        text += '/';
        text += std::to_string(*r.deviceId);
    }
    return text;
}

// A machine's name says the most to the reader, as it is what -m was given.
std::string NcText(const Record& r) {
    if (!r.machine.empty()) return r.machine;
    if (r.address.empty()) return "-";
    return AddressText(r);
}

std::string ResultText(const Record& r) {
    if (r.ok) return "ok";
    if (!r.resultText.empty()) return r.resultText;
    return "error " + std::to_string(r.resultCode);
}

enum Column { kStart, kOperation, kNc, kRemote, kBytes, kResult, kColumnCount };
using Cells = std::array<Cell, kColumnCount>;

Cells HeaderRow() {
    return {MakeCell("START (UTC)"), MakeCell("OP"),    MakeCell("NC"),
            MakeCell("REMOTE"),      MakeCell("BYTES"), MakeCell("RESULT")};
}

Cells RowOf(const Record& r) {
    std::string start = FormatUtcTime(r.startMs).substr(0, 19);
    start[10] = ' ';
    return {MakeCell(start),
            MakeCell(r.operation),
            MakeCell(NcText(r)),
            MakeCell(r.remotePath),
            MakeCell(r.bytes ? std::to_string(*r.bytes) : "-"),
            MakeCell(ResultText(r))};
}

constexpr std::size_t kGap = 2;

std::string Line(const Cells& row, const std::array<std::size_t, kColumnCount>& width) {
    std::string line;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        if (c > 0) line.append(kGap, ' ');
        const bool keepEnd = c == kRemote || c == kNc;
        line += Fit(row[c], width[c], keepEnd, c == kBytes);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    line += '\n';
    return line;
}

}  // namespace

static_assert(kColumnCount == 6);

LogTable::LogTable() = default;

void LogTable::Measure(const Record& record) {
    if (!measured_) {
        measured_ = true;
        const Cells header = HeaderRow();
        for (std::size_t c = 0; c < kColumns; ++c) width_[c] = header[c].width;
    }
    const Cells row = RowOf(record);
    for (std::size_t c = 0; c < kColumns; ++c) width_[c] = std::max(width_[c], row[c].width);
}

void LogTable::Layout() {
    if (laidOut_) return;
    laidOut_ = true;
    // Start, operation and bytes keep their widths. The rest give way in turn until the line
    // fits: the remote path first (cut from the left, as the file name matters more than its
    // folders), then the result, then the NC.
    width_[kOperation] = std::min<std::size_t>(width_[kOperation], 12);
    width_[kNc] = std::min<std::size_t>(width_[kNc], 25);  // "255.255.255.255:65535/100"
    width_[kResult] = std::min<std::size_t>(width_[kResult], 30);
    const auto total = [&] {
        std::size_t sum = kGap * (kColumnCount - 1);
        for (const std::size_t w : width_) sum += w;
        return sum;
    };
    struct Give {
        Column column;
        std::size_t least;
    };
    for (const Give give :
         {Give{kRemote, 20}, Give{kResult, 12}, Give{kNc, 12}, Give{kRemote, 8}}) {
        const std::size_t over = total() > kTableWidth ? total() - kTableWidth : 0;
        std::size_t& w = width_[give.column];
        w -= std::min(over, w > give.least ? w - give.least : 0);
    }
}

std::string LogTable::Header() {
    if (!measured_) return {};
    Layout();
    return Line(HeaderRow(), width_);
}

std::string LogTable::Row(const Record& record) {
    Layout();
    return Line(RowOf(record), width_);
}

std::string FormatTable(const std::vector<Record>& records) {
    LogTable table;
    for (const Record& r : records) table.Measure(r);
    std::string out = table.Header();
    for (const Record& r : records) out += table.Row(r);
    return out;
}

bool MatchesNc(const Record& record, std::string_view name) {
    if (name.empty()) return false;
    if (record.machine == name || record.address == name) return true;
    if (record.address.empty() || !name.starts_with(record.address)) return false;
    const std::string shown = AddressText(record);
    if (shown == name) return true;
    // The same without the "/ID".
    const std::size_t slash = shown.rfind('/');
    return record.deviceId && slash != std::string::npos && shown.compare(0, slash, name) == 0 &&
           slash == name.size();
}

}  // namespace ncferry::translog
