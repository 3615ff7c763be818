/*
 * Builds the window's texts by copying a pattern once from left to right and putting arguments in
 * place of its placeholders; the number functions turn values into text that can serve as such
 * arguments.
 */
#include "ui/format.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace ncferry::ui {

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            out.push_back(c);
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '%') {
            out.push_back('%');
            // Steps over the second character as well, so "%%1" gives "%1" and not an argument.
            ++i;
        } else if (next >= '1' && next <= '9' &&
                   static_cast<std::size_t>(next - '1') < list.size()) {
            out.append(list[static_cast<std::size_t>(next - '1')]);
            ++i;
        } else {
            // Only the "%" is copied; the next pass takes the character after it, so "%3" with two
            // arguments stays "%3".
            out.push_back(c);
        }
    }
    return out;
}

namespace {

template <typename T>
std::string Decimal(T value) {
    // The longest 64-bit values take 20 characters, sign included, so the conversion always fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string Number(std::int64_t value) {
    return Decimal(value);
}
std::string Number(std::uint64_t value) {
    return Decimal(value);
}

std::string Number(double value, int decimals) {
    // to_chars is the C locale's always: a Qt program sets the user's locale, whose point may
    // be a comma.
    decimals = std::clamp(decimals, 0, 17);
    char buffer[400];  // DBL_MAX in fixed form with 17 decimals fits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

}  // namespace ncferry::ui
