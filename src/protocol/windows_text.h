// Text at the Windows API's edge: the system speaks UTF-16, this program UTF-8. Only the
// Windows build has these (windows_text_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace ncferry::platform {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);
// The system's text for an error code of GetLastError() or WSAGetLastError(), in UTF-8.
std::string SystemMessage(unsigned long code);

}  // namespace ncferry::platform
