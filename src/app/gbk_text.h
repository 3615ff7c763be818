// Texts of the NC and of the device table file are code page 936 (GBK); the window shows them
// as UTF-8 and hands them back in GBK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ncferry::app {

// UTF-8 for display. Valid text converts exactly; a byte that opens no GBK character shows as
// U+FFFD, so a damaged text is still shown in full.
std::string GbkDisplayText(std::string_view gbk);

// Nothing when the (UTF-8) text holds a character that GBK has no code for.
std::optional<std::string> ToGbk(std::string_view text);

}  // namespace ncferry::app
