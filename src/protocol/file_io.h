// Reading and writing a UniqueFd's descriptor with the system's own calls, and the system's
// words for why one failed. The calls are the platform's (file_io_posix.cpp,
// file_io_windows.cpp); the loops over them are here once (file_io.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace ncferry::platform {

// The code of the last failure of the calls below, or of a UniqueFd's close: errno on POSIX,
// GetLastError() on Windows.
int LastFileError();
// The system's text for such a code.
std::string FileErrorText(int code);

// Writes some of `data`: the bytes written, at least one; -1 when none could be.
long WriteSome(int fd, const void* data, std::size_t size);
// Reads up to `size` bytes: the bytes read, 0 at the end, -1 on failure.
long ReadSome(int fd, void* data, std::size_t size);
// Removes the file at `path` (UTF-8); false when it stays.
bool RemoveFile(const std::string& path);

// All of `data`; false when a write failed.
bool WriteAll(int fd, const void* data, std::size_t size);
// Fills `data` up to `size` bytes, fewer only at the end: the bytes read, or -1 on failure.
std::ptrdiff_t ReadFull(int fd, void* data, std::size_t size);

}  // namespace ncferry::platform
