// Every JSON text the programs write goes through here: nlohmann-json builds and serializes it,
// and this module fixes what may stand in its strings and how a document is laid out.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "json/utf8.h"

namespace ncferry::json {

// Members stay in the order they were put in, which is the order the documents promise.
using Json = nlohmann::ordered_json;

// How a document is laid out; the values are the same in each.
enum class Layout {
    Compact,   // {"a":1,"b":[2,3]}
    Spaced,    // {"a": 1, "b": [2, 3]}
    Rows,      // Spaced, with the rows one to a line, indented by two: the elements of the
               // document when it is an array, else of its first member
    Indented,  // a line per value, two spaces a level
};

// `doc` as JSON text, without a newline at its end. Its strings are taken as text by the rule
// of utf8.h (bytes that are not UTF-8 as the Latin-1 characters of their values); control
// characters, DEL and the C1 controls are escaped. So a strict parser takes the text, and a
// terminal shows it without acting on any of it.
std::string Dump(Json doc, Layout layout = Layout::Compact);

// `text` as a JSON string, quotes included, for a name inside a message.
std::string Quoted(std::string_view text);

// Bytes Dump writes for the code point `cp` inside a string.
std::size_t EscapedSize(char32_t cp);

// An array too long to hold, written row by row as Layout::Rows lays one out: "[\n  A,\n  B\n]",
// or "[]" without rows.
class RowsText {
  public:
    // What goes before the next row, a text Dump made.
    std::string_view Before();
    // What closes the array.
    std::string_view End() const;
    bool Started() const { return any_; }

  private:
    bool any_ = false;
};

}  // namespace ncferry::json
