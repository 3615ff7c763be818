// One line of ISO (Fanuc-style) G-code as words: what the DNC restart and the toolpath preview
// both read. Lines end at CR, LF or CR LF; "%" lines, comments in parentheses and after ";" are
// no words; ":" is the ISO program-number mark (O).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ncferry::gcode {

// End of the line's text that starts at `from`: the next CR or LF, or the program's end.
inline std::size_t TextEnd(std::string_view p, std::size_t from) {
    if (from >= p.size()) return p.size();
    // memchr, for programs are long: the LF, then a CR before it.
    const char* begin = p.data() + from;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', p.size() - from));
    const std::size_t limit = lf ? static_cast<std::size_t>(lf - begin) : p.size() - from;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', limit));
    return from + (cr ? static_cast<std::size_t>(cr - begin) : limit);
}

// Start of the next line after the text ending at `end`; CR LF is one line end.
inline std::size_t NextLine(std::string_view p, std::size_t end) {
    if (end >= p.size()) return end;
    if (p[end] == '\r' && end + 1 < p.size() && p[end + 1] == '\n') return end + 2;
    return end + 1;
}

std::int64_t CountLines(std::string_view p);

// One line's words. G codes are kept in tenths (G54.1 is 541) because several may share a line.
struct Block {
    std::uint32_t has = 0;  // one bit per letter
    std::array<double, 26> value{};
    std::array<int, 16> g{};
    int gCount = 0;
    std::array<int, 8> m{};
    int mCount = 0;
    bool blockDelete = false;          // the line starts with "/" (its switch number aside)
    const char* unreadable = nullptr;  // why the words stop here, when they do

    bool Has(char letter) const { return (has >> (letter - 'A')) & 1u; }
    double Value(char letter) const { return value[static_cast<std::size_t>(letter - 'A')]; }
    std::int64_t Int(char letter) const { return std::llround(Value(letter)); }
    bool HasG(int code) const {
        return std::find(g.begin(), g.begin() + gCount, code) != g.begin() + gCount;
    }
    bool HasM(int code) const {
        return std::find(m.begin(), m.begin() + mCount, code) != m.begin() + mCount;
    }
    bool HasAnyOf(std::string_view letters) const {
        return std::any_of(letters.begin(), letters.end(), [this](char c) { return Has(c); });
    }
    bool Empty() const { return has == 0 && gCount == 0 && mCount == 0; }
};

inline bool Integral(double v) { return v == std::floor(v); }

// Optional sign, digits with at most one decimal point. Without a point the number is a value in
// the unit (X10 is 10 mm), as current controls read it.
bool ReadNumber(std::string_view s, std::size_t& i, double& out);

// The words of one line (its text without the line end). Allocates nothing.
void ParseBlock(std::string_view line, Block& b);

}  // namespace ncferry::gcode
