// Writing a text to a local file, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace ncferry::app {

enum class LocalWrite { Written, CannotCreate, WriteFailed };

// Creates the file or empties it, writes exactly `bytes` and closes it.
LocalWrite WriteLocalFile(const std::string& path, std::string_view bytes);

}  // namespace ncferry::app
