/*
 * Converts text by calling the system twice, first to measure and then to fill a string of that
 * size. Empty input returns early because the system calls reject a length of zero. SystemMessage
 * builds on Narrow to give error texts in UTF-8.
 */
#include "protocol/windows_text.h"

#include <windows.h>

namespace ncferry::platform {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

// Cuts the line end and full stop, so "Access denied.\r\n" becomes "Access denied"; a code without
// a text, say 5, gives "error 5".
std::string SystemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view view(text != nullptr ? text : L"", length);
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L'.')) {
        view.remove_suffix(1);
    }
    std::string out = view.empty() ? "error " + std::to_string(code) : Narrow(view);
    // The system allocated this buffer and `view` points into it, so it is freed only after Narrow
    // has copied the text.
    if (text != nullptr) ::LocalFree(text);
    return out;
}

}  // namespace ncferry::platform
