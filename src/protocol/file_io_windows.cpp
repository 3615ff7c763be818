#include <windows.h>

#include <algorithm>

#include "protocol/file_io.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::platform {

namespace {

// ReadFile and WriteFile take a DWORD: a larger transfer goes in pieces.
constexpr std::size_t kMostAtOnce = 1u << 30;

DWORD Piece(std::size_t size) {
    return static_cast<DWORD>(std::min(size, kMostAtOnce));
}

}  // namespace

int LastFileError() {
    return static_cast<int>(::GetLastError());
}

std::string FileErrorText(int code) {
    return SystemMessage(static_cast<unsigned long>(code));
}

// Through the handle, so that a failure keeps the system's own code.
long WriteSome(int fd, const void* data, std::size_t size) {
    DWORD written = 0;
    if (!::WriteFile(HandleOf(fd), data, Piece(size), &written, nullptr)) return -1;
    if (written > 0 || size == 0) return static_cast<long>(written);
    // A write that takes nothing would be waited on for ever.
    ::SetLastError(ERROR_WRITE_FAULT);
    return -1;
}

long ReadSome(int fd, void* data, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(HandleOf(fd), data, Piece(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
}

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(Widen(path).c_str()) != 0;
}

}  // namespace ncferry::platform
