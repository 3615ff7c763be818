/*
 * Backs the local file calls with Win32 handles carried as integers, turning failures into -1 or
 * false.
 */
#include <windows.h>

#include <algorithm>

#include "app/local_file.h"
#include "protocol/windows_text.h"

namespace ncferry::app {

std::intptr_t CreateLocalFile(const std::string& path) {
    const HANDLE h = ::CreateFileW(platform::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h);
}

std::ptrdiff_t WriteLocalBytes(std::intptr_t file, const char* data, std::size_t size) {
    DWORD n = 0;
    // WriteFile takes a 32-bit count, in which 4 GiB would become 0. Each call is capped at 1 GiB
    // and the caller's loop sends the rest.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::WriteFile(reinterpret_cast<HANDLE>(file), data, chunk, &n, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(n);
}

bool CloseLocalFile(std::intptr_t file) {
    return ::CloseHandle(reinterpret_cast<HANDLE>(file)) != 0;
}

}  // namespace ncferry::app
