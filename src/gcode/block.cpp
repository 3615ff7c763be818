/*
 * Turns a line of program text into the words of a Block, and counts the lines of a whole program.
 * ParseBlock walks the line once, past blanks and comments, and takes a letter at a time;
 * ReadNumber then reads that letter's value and moves the shared index beyond it. At something it
 * cannot read, ParseBlock records the reason and stops, so the words before that point stay in the
 * Block.
 */
#include "gcode/block.h"

namespace ncferry::gcode {

namespace {

// The cast matters where char is signed: a byte from 0x80 up would be negative, compare below 0x20
// and be skipped as a blank.
bool Blank(char c) {
    return c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

}  // namespace

std::int64_t CountLines(std::string_view p) {
    // A line for every LF, CR LF and lone CR, and one for text after the last of them.
    const char* const end = p.data() + p.size();
    std::int64_t n = 0;
    for (const char* at = p.data(); at < end; ++at, ++n) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
    }
    // Second pass, for CRs without an LF behind them; CR LF was counted by its LF. "a\r\nb\rc"
    // gives 1 for the LF, 1 for the lone CR and 1 for the tail "c": 3 lines.
    for (const char* at = p.data(); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
        if (at + 1 == end || at[1] != '\n') ++n;
    }
    if (!p.empty() && p.back() != '\n' && p.back() != '\r') ++n;
    return n;
}

// On failure `out` keeps its old value, but `i` may already have moved. A second point ends the
// number, so "1.2.3" reads as 1.2 with `i` on the next point.
bool ReadNumber(std::string_view s, std::size_t& i, double& out) {
    while (i < s.size() && Blank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint64_t digits = 0;
    int significant = 0, fraction = 0;
    bool point = false, any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are free, and 18 significant digits cannot overflow the 64-bit
            // integer.
            if (digits != 0 || c != '0') ++significant;
            if (significant > 18) return false;  // beyond exact integers; no control takes it
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return false;
    static constexpr std::array<double, 19> kTens{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                  1e14, 1e15, 1e16, 1e17, 1e18};
    // One division of whole numbers rounds less than adding up decimals: 54.1 is 541 / 10. Zeros
    // right after the point raise `fraction` but not `significant`, so it can pass the table's
    // end; pow covers that.
    out = static_cast<double>(digits) /
          (fraction < 19 ? kTens[static_cast<std::size_t>(fraction)] : std::pow(10.0, fraction));
    if (negative) out = -out;
    return true;
}

void ParseBlock(std::string_view s, Block& b) {
    // Values are read only where their bit is set, so they need no clearing.
    b.has = 0;
    b.gCount = b.mCount = 0;
    b.blockDelete = false;
    b.unreadable = nullptr;
    std::size_t i = 0;
    while (i < s.size() && Blank(s[i])) ++i;
    if (i < s.size() && s[i] == '%') return;  // tape start/end mark
    while (i < s.size()) {
        char c = s[i];
        if (Blank(c)) {
            ++i;
            continue;
        }
        // Comments do not nest: the first ")" closes. One left open hides the rest of the line.
        if (c == '(') {
            const std::size_t close = s.find(')', i);
            if (close == std::string_view::npos) return;
            i = close + 1;
            continue;
        }
        if (c == ';') return;
        if (c == '/') {
            ++i;
            // Only a slash ahead of all words marks the block: "/2 N10" sets the flag and skips
            // the 2.
            if (b.Empty()) {
                b.blockDelete = true;
                if (i < s.size() && s[i] >= '1' && s[i] <= '9') ++i;  // its switch number
            }
            continue;
        }
        if (c == ':') c = 'O';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') {
            b.unreadable = c == '#' || c == '[' || c == '=' ? "a macro statement"
                                                            : "a character outside G-code words";
            return;
        }
        ++i;
        double v = 0;
        if (!ReadNumber(s, i, v)) {
            b.unreadable = "a word without a plain number (a macro statement?)";
            return;
        }
        switch (c) {
            case 'G': {
                // G54.1 becomes 541; the tolerance absorbs the binary error of v * 10. G5.25 gives
                // 52.5, half away from a whole tenth, and is refused.
                const double tenths = std::round(v * 10);
                if (std::fabs(v * 10 - tenths) > 1e-6 || tenths < 0 || tenths > 99999) {
                    b.unreadable = "an unknown G code";
                    return;
                }
                if (b.gCount == static_cast<int>(b.g.size())) {
                    b.unreadable = "too many G codes";
                    return;
                }
                b.g[static_cast<std::size_t>(b.gCount++)] = static_cast<int>(tenths);
                break;
            }
            case 'M':
                if (!Integral(v) || v < 0 || v > 99999) {
                    b.unreadable = "an unknown M code";
                    return;
                }
                if (b.mCount == static_cast<int>(b.m.size())) {
                    b.unreadable = "too many M codes";
                    return;
                }
                b.m[static_cast<std::size_t>(b.mCount++)] = static_cast<int>(v);
                break;
            case 'T':
            case 'H':
            case 'O':
                if (!Integral(v)) {
                    b.unreadable = "a T, H or O word with decimals";
                    return;
                }
                [[fallthrough]];
            default:
                // A is bit 0, X is bit 23. A repeated letter keeps its last value. G and M never
                // get here, so Has('G') stays false and HasG must be asked instead.
                b.has |= 1u << (c - 'A');
                b.value[static_cast<std::size_t>(c - 'A')] = v;
        }
    }
}

}  // namespace ncferry::gcode
