// The main window with Memo1 holding a small program, for the preview's tests; the
// preview's controls read and driven through the window layer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/form1.h"
#include "app_support.h"
#include "gcode/gui/preview_window.h"

namespace ncferry::app::testing {

inline const std::string kSquare =
    "%\nO0001 (SQUARE 50)\nG21 G90 G17\nT1 M06\nG00 X0 Y0 Z5.0\nM03 S3000\nG01 Z-2.0 F150\n"
    "G01 X50.0 F400\nY50.0\nX0\nY0\nG00 Z50.0\nM30\n%";

// Where a line (from 1) of an ASCII text starts, in the memo's units.
inline std::size_t LineStart(const std::string& text, int line) {
    std::size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    return at;
}

inline std::string Selected(const ui::Memo& memo) {
    return memo.Text().substr(memo.SelStart(), memo.SelLength());
}

struct PreviewWindowFixture {
    PreviewWindowFixture() {
        WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
        w.Start();
        Form().Memo1->SetText(kSquare);
    }
    TForm1& Form() { return w.app->Form1(); }
    gcode::PreviewWindow& Preview() { return *Form().Preview(); }
    gcode::ToolpathView* Canvas() { return Preview().Canvas; }
    ui::Canvas& CanvasSurface() { return Canvas()->Surface(); }
    // The preview's size as a person drags its frame.
    void ResizePreview(int width, int height) { DragFrame(Preview(), width, height); }
    void ClickCanvas(ui::Point at) { Who().ClickAt(CanvasSurface(), at); }

    Window w;
};

// The sample program of the README, from the source tree (only read).
inline std::string PocketProgram() {
    std::string text = ReadBytes(fs::path(NCFERRY_SOURCE_DIR) / "docs" / "POCKET.NC");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

}  // namespace ncferry::app::testing
