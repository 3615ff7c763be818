// Texts between the layer (UTF-8 std::string) and Qt (UTF-16 QString), decoded by the layer's
// own rule so that a malformed byte is one U+FFFD here as it is in the memo's units.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "ui/utf8.h"

namespace ncferry::ui::qt {

inline QString ToQString(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const std::u16string utf16 = ToUtf16(utf8);
    return QString(reinterpret_cast<const QChar*>(utf16.data()),
                   static_cast<qsizetype>(utf16.size()));
}

inline std::string ToStdString(const QString& text) {
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                                      static_cast<std::size_t>(text.size())));
}

}  // namespace ncferry::ui::qt
