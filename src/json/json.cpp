#include "json/json.h"

#include <utility>

namespace ncferry::json {

namespace {

// Makes every string of `value` text, in place; strings that are text already stay untouched.
void MakeText(Json& value) {
    if (value.is_string()) {
        auto& s = value.get_ref<std::string&>();
        if (!IsText(s)) s = TextOf(s);
    } else if (value.is_structured()) {
        for (auto& member : value) MakeText(member);
    }
}

// The serializer escapes the C0 controls only; DEL and the C1 controls, which a terminal may
// act on as well, become \u00XX here. Both only ever stand inside strings, and the text is
// valid UTF-8, so C2 80..C2 9F are exactly the C1 characters.
std::string TerminalSafe(std::string text) {
    if (text.find_first_of("\x7f\xc2") == std::string::npos) return text;
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        unsigned code = 0x100;
        if (c == 0x7F) {
            code = c;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            code = static_cast<unsigned char>(text[++i]);
        }
        if (code == 0x100) {
            out.push_back(text[i]);
        } else {
            out += "\\u00";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0xF]);
        }
    }
    return out;
}

// Layout::Spaced, and Layout::Rows where `rows` says this array holds the rows. Scalars and
// keys are the serializer's own text.
void WriteSpaced(const Json& value, bool rows, std::string& out) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& member : value.items()) {
            if (!first) out += ", ";
            out += Json(member.key()).dump();
            out += ": ";
            WriteSpaced(member.value(), rows && first, out);
            first = false;
        }
        out += '}';
    } else if (value.is_array() && rows) {
        RowsText text;
        for (const auto& row : value) {
            out += text.Before();
            WriteSpaced(row, false, out);
        }
        out += text.End();
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ", ";
            WriteSpaced(element, false, out);
            first = false;
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

}  // namespace

std::string Dump(Json doc, Layout layout) {
    MakeText(doc);
    std::string text;
    switch (layout) {
        case Layout::Compact:
            text = doc.dump();
            break;
        case Layout::Indented:
            text = doc.dump(2);
            break;
        case Layout::Spaced:
        case Layout::Rows:
            WriteSpaced(doc, layout == Layout::Rows, text);
            break;
    }
    return TerminalSafe(std::move(text));
}

std::string Quoted(std::string_view text) {
    return Dump(Json(std::string(text)));
}

std::size_t EscapedSize(char32_t cp) {
    if (cp == '"' || cp == '\\' || cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' ||
        cp == '\t')
        return 2;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 6;
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::string_view RowsText::Before() {
    const bool first = !any_;
    any_ = true;
    return first ? "[\n  " : ",\n  ";
}

std::string_view RowsText::End() const {
    return any_ ? "\n]" : "[]";
}

}  // namespace ncferry::json
