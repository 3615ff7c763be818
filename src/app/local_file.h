// Writing a text to a local file, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ncferry::app {

enum class LocalWrite { Written, CannotCreate, WriteFailed };

// Creates the file (a UTF-8 path) or empties it, writes exactly `bytes` and closes it.
LocalWrite WriteLocalFile(const std::string& path, std::string_view bytes);

// The platform's part (local_file_posix.cpp, local_file_windows.cpp); the policy above is in
// local_file.cpp. A file created or emptied for writing, or -1.
std::intptr_t CreateLocalFile(const std::string& path);
// Writes some of `size` bytes: how many, or -1 when nothing more can be written.
std::ptrdiff_t WriteLocalBytes(std::intptr_t file, const char* data, std::size_t size);
// False when the close failed: the data may never have reached the disk.
bool CloseLocalFile(std::intptr_t file);

}  // namespace ncferry::app
