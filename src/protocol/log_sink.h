// Where the links write their lines: the window's memo, or stderr in the command-line tool.
#pragma once

#include <functional>
#include <string_view>

namespace ncferry::protocol {

using LogSink = std::function<void(std::string_view line)>;

}  // namespace ncferry::protocol
