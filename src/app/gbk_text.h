// Texts of the NC and of the device table file are code page 936 (GBK); the window shows them
// as Qt text and hands them back in GBK.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace ncferry::app {

// UTF-8 for display. Valid text converts exactly; a byte that opens no GBK character shows as
// U+FFFD, so a damaged text is still shown in full.
std::string GbkDisplayText(std::string_view gbk);

QString FromGbk(std::string_view gbk);

// Nothing when the text holds a character that GBK has no code for.
std::optional<std::string> ToGbk(const QString& text);

}  // namespace ncferry::app

namespace ncferry::app {

// The program's own texts are UTF-8 in the source.
inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ncferry::app
