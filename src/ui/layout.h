// A form's layout as one table: each control's name, kind, rectangle, caption, face, colour
// and glyph, in tab order. Every backend renders the same table.
#pragma once

#include <span>
#include <string_view>

#include "ui/control.h"

namespace ncferry::ui {

struct ControlRow {
    std::string_view name;
    ControlKind kind;
    Rect bounds;
    std::string_view caption = {};  // a button's, label's or radio's caption; an edit's text
    Font font = {};                 // no face: the form's font
    Color color = kNoColor;         // text colour; none: the control's own
    Glyph glyph = Glyph::None;
    bool tabStop = true;  // labels, group boxes and status bars never take the focus
    bool visible = true;
    bool enabled = true;
};

struct FormLayout {
    std::string_view name;
    std::string_view caption;
    Rect bounds;  // the client area, at its place on the screen
    Font font = FormFont();
    bool dialog = false;  // a dialog's frame: no minimise or maximise, fixed size
    // In tab order; controls without a tab stop anywhere among them.
    std::span<const ControlRow> controls;
};

}  // namespace ncferry::ui
