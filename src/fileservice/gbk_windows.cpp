// The conversions through the code-page functions of Windows, by way of UTF-16. Both halves
// refuse what they cannot represent, so a text fails as a whole, as it does with iconv.
#include <windows.h>

#include "fileservice/gbk.h"

namespace ncferry::fileservice {

namespace {

constexpr UINT kGbk = 936;

// GBK has no byte 0xFF: it neither opens a character nor ends one. Windows maps it to a
// private-use character and back, which would let invalid text through.
bool HoldsNonGbkByte(std::string_view gbk) { return gbk.find('\xFF') != std::string_view::npos; }

std::optional<std::wstring> ToUtf16(UINT codePage, std::string_view in) {
    const int size = static_cast<int>(in.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, out.data(),
                              length) != length) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> FromUtf16(UINT codePage, std::wstring_view in) {
    const int size = static_cast<int>(in.size());
    // UTF-8 reports an unpaired surrogate by itself; code page 936 through the default
    // character it had to put in, with no look-alike taken in place of a missing character.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length = ::WideCharToMultiByte(codePage, flags, in.data(), size, nullptr, 0,
                                             nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(codePage, flags, in.data(), size, out.data(), length, nullptr,
                              usedDefaultOut) != length ||
        usedDefault) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    if (gbk.empty()) return std::string();
    if (HoldsNonGbkByte(gbk)) return std::nullopt;
    const auto utf16 = ToUtf16(kGbk, gbk);
    if (!utf16) return std::nullopt;
    return FromUtf16(CP_UTF8, *utf16);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    const auto utf16 = ToUtf16(CP_UTF8, utf8);
    if (!utf16) return std::nullopt;
    auto gbk = FromUtf16(kGbk, *utf16);
    if (gbk && HoldsNonGbkByte(*gbk)) return std::nullopt;
    return gbk;
}

}  // namespace ncferry::fileservice
