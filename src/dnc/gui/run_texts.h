// Texts of the window's DNC run (UTF-8 here).
#pragma once

#include <string_view>

namespace ncferry::dnc {

// Closing the window while a run streams; the answer No (the default) keeps the run going.
inline constexpr std::string_view kCloseDuringRunCaption = "DNC";
inline constexpr std::string_view kCloseDuringRunText =
    "A DNC run is streaming to the NC: stop it and close?";

}  // namespace ncferry::dnc
