// Text across the border: the layer speaks UTF-8, Win32's W functions UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "ui/utf8.h"
#include "ui/win32/win32.h"

namespace ncferry::ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline std::wstring Wide(std::string_view utf8) {
    const std::u16string units = ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string Narrow(std::wstring_view wide) {
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

inline std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

inline std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    const int got = GetClassNameW(hwnd, name, 64);
    return std::wstring(name, got > 0 ? static_cast<std::size_t>(got) : 0);
}

}  // namespace ncferry::ui::win32
