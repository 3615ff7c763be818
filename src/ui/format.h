// Texts with placeholders: "%1 of %2" with its arguments, as the window's texts are written.
// GCC 12 has no std::format; this is all the window needs of one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ncferry::ui {

// Replaces %1 .. %9 by the arguments, each placeholder as often as it stands; "%%" is one
// "%". A placeholder without an argument, or any other "%", stays as it is. Arguments are
// not searched for placeholders again.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Decimal text of a number, for Format's arguments.
std::string Number(std::int64_t value);
std::string Number(std::uint64_t value);
inline std::string Number(int value) { return Number(static_cast<std::int64_t>(value)); }
inline std::string Number(unsigned value) { return Number(static_cast<std::uint64_t>(value)); }
// Fixed-point text with `decimals` digits after the point (no exponent, "." as the point).
std::string Number(double value, int decimals);

}  // namespace ncferry::ui
