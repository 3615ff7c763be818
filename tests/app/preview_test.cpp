// The toolpath preview in the window: opened from the main window, drawing Memo1's program,
// tied to Memo1's caret both ways, redrawn after edits, kept interactive for long programs, and
// its size kept in the user's state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/user_state.h"
#include "preview_window.h"
#include "scoped_env.h"

namespace ncferry::app::testing {
namespace {

// Ctrl+P, a key to the main window as the window system gives it, opens the preview on
// Memo1's program, fitted, with its figures.
TEST(Preview, CtrlPOpensItOnMemo1sProgram) {
    PreviewWindowFixture f;
    f.Form().Show();
    AwaitInput(f.Form());
    EXPECT_EQ(f.Form().Preview(), nullptr);
    Who().PressKey(Person::Ctrl("p"));
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Preview().Visible());
    EXPECT_TRUE(OnScreen(f.Preview()));
    ASSERT_NE(f.Canvas()->Path(), nullptr);
    EXPECT_EQ(f.Canvas()->Path()->moves.size(), 8u);
    EXPECT_EQ(f.Form().Memo1->Text(), kSquare);  // the key typed nothing
    EXPECT_EQ(f.Preview().FiguresLine().rfind(
                  "X 0.000 .. 50.000  Y 0.000 .. 50.000  Z -2.000 .. 50.000 mm · feed 207.0 mm · "
                  "rapid 57.0 mm · 0:00:33",
                  0),
              0u)
        << f.Preview().FiguresLine();
    // Every move inside the canvas.
    const ui::Rect bounds = f.Canvas()->Surface().Bounds();
    const ui::Rect canvas{0, 0, bounds.width, bounds.height};
    for (const auto& m : f.Canvas()->Path()->moves) {
        EXPECT_TRUE(canvas.Contains(f.Canvas()->ToPixel(m.end)));
    }
}

// A click on a move selects its line in Memo1; moving Memo1's caret highlights its moves.
TEST(Preview, ClickSelectsTheLineAndTheCaretHighlightsTheMove) {
    PreviewWindowFixture f;
    f.Form().OpenPreview();
    f.ResizePreview(640, 480);
    // Line 9, "Y50.0": from (50, 0) to (50, 50) at Z -2.
    const ui::Point middle = f.Canvas()->ToPixel({50, 25, -2});
    ASSERT_EQ(f.Canvas()->MoveAt(middle), 4);
    f.ClickCanvas(middle);
    EXPECT_EQ(f.Form().Memo1->CaretLine(), 9);
    EXPECT_EQ(Selected(*f.Form().Memo1), "Y50.0");
    EXPECT_EQ(f.Canvas()->SelectedLine(), 9);
    // A click far from every move changes nothing.
    f.ClickCanvas({2, 2});
    EXPECT_EQ(f.Form().Memo1->CaretLine(), 9);

    f.Form().Memo1->SetSelection(LineStart(kSquare, 11), 0);  // line 11, "Y0"
    EXPECT_EQ(f.Canvas()->SelectedLine(), 11);
}

// The wheel zooms around the pointer, a drag pans, the fit button brings the whole back.
TEST(Preview, WheelZoomsAroundThePointerDragPansFitRestores) {
    PreviewWindowFixture f;
    f.Form().OpenPreview();
    f.ResizePreview(640, 480);
    const double fitted = f.Canvas()->Scale();
    const ui::Point corner = f.Canvas()->ToPixel({50, 50, 0});
    // At a whole pixel, where a pointer can be on every window system; the point under it
    // stays there, and the corner moves away from it by the zoom.
    const ui::Point pointer{std::round(corner.x), std::round(corner.y)};
    Who().Wheel(f.CanvasSurface(), pointer, 2);
    const double zoom = 1.25 * 1.25;
    EXPECT_NEAR(f.Canvas()->Scale(), fitted * zoom, 1e-9);
    const ui::Point after = f.Canvas()->ToPixel({50, 50, 0});
    EXPECT_NEAR(after.x, pointer.x + (corner.x - pointer.x) * zoom, 1e-6);
    EXPECT_NEAR(after.y, pointer.y + (corner.y - pointer.y) * zoom, 1e-6);

    // From a move's middle; let go where that middle is after the pan: on the move again.
    const ui::Point from = f.Canvas()->ToPixel({50, 25, -2});
    const ui::Point to{from.x + 60, from.y + 30};
    const std::int64_t selected = f.Canvas()->SelectedLine();
    Who().Drag(f.CanvasSurface(), from, to);
    const ui::Point panned = f.Canvas()->ToPixel({50, 50, 0});
    EXPECT_NEAR(panned.x, after.x + 60, 1e-6);
    EXPECT_NEAR(panned.y, after.y + 30, 1e-6);
    // A drag is no click: the selection stays.
    ASSERT_EQ(f.Canvas()->MoveAt(to), 4);
    EXPECT_EQ(f.Canvas()->SelectedLine(), selected);
    EXPECT_NE(f.Form().Memo1->CaretLine(), 9);

    Who().Click(*f.Preview().FitButton);
    EXPECT_DOUBLE_EQ(f.Canvas()->Scale(), fitted);
}

// A click on a drilled hole, seen from above, selects the hole's own line, not the line of the
// rapid that leaves it for the next hole; a click on a line near a hole still selects it.
TEST(Preview, ClickOnAHoleSelectsItsLine) {
    PreviewWindowFixture f;
    f.Form().Memo1->SetText(PocketProgram());
    f.Form().OpenPreview();
    f.ResizePreview(720, 540);
    // Lines 21 to 24 drill at (20,20), (60,20), (60,50), (20,50).
    const struct {
        gcode::Point at;
        int line;
    } holes[] = {{{20, 20, 0}, 21}, {{60, 20, 0}, 22}, {{60, 50, 0}, 23}, {{20, 50, 0}, 24}};
    for (const auto& h : holes) {
        SCOPED_TRACE(h.line);
        for (const ui::Point off : {ui::Point{0, 0}, ui::Point{1.5, -1}, ui::Point{-2, 0.5}}) {
            const ui::Point at = f.Canvas()->ToPixel(h.at);
            f.ClickCanvas({at.x + off.x, at.y + off.y});
            EXPECT_EQ(f.Canvas()->SelectedLine(), h.line);
            EXPECT_EQ(f.Form().Memo1->CaretLine(), h.line);
        }
    }
    // Halfway along the rapid from the second hole to the third: that rapid's line.
    f.ClickCanvas(f.Canvas()->ToPixel({60, 35, 0}));
    EXPECT_EQ(f.Canvas()->SelectedLine(), 23);
}

// Lines broken at spaces: as many words a line as fit, a word too wide on a line of its own.
TEST(Preview, WrapBreaksAtSpaces) {
    const auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
    EXPECT_EQ(gcode::WrapText("ab cd ef", 8, width), "ab cd ef");
    EXPECT_EQ(gcode::WrapText("ab cd ef", 5, width), "ab cd\nef");
    EXPECT_EQ(gcode::WrapText("ab cd ef", 4, width), "ab\ncd\nef");
    EXPECT_EQ(gcode::WrapText("abcdef gh", 3, width), "abcdef\ngh");
    EXPECT_EQ(gcode::WrapText("X 0 .. 5  Y 1", 8, width), "X 0 .. 5\nY 1");
    EXPECT_EQ(gcode::WrapText("abcdef", 3, width), "abcdef");
}

// Edits are drawn a moment later; a double-click in Memo1's left margin opens the preview too.
TEST(Preview, FollowsEditsAndOpensFromTheMargin) {
    PreviewWindowFixture f;
    f.Form().Show();
    AwaitInput(f.Form());
    Who().DoubleClickAt(*f.Form().Memo1, {3, 5});
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Preview().Visible());
    f.Form().Memo1->SetText("G0 X10\nG2 X30 R9 F100\n");
    EXPECT_TRUE(PumpUntil([&] { return f.Canvas()->Path()->moves.size() == 2; }, 5000));
    EXPECT_TRUE(f.Preview().FiguresLine().ends_with("1 problem")) << f.Preview().FiguresLine();
    EXPECT_NE(f.Preview().Figures->ToolTip().find("\nline 2: arc radius R9"), std::string::npos)
        << f.Preview().Figures->ToolTip();
    // The view box, chosen from its list, changes the view and fits it.
    Who().ChooseItem(*f.Preview().ViewBox, 3);
    EXPECT_EQ(f.Canvas()->CurrentView(), gcode::View::Iso);
}

// The preview keeps the size the operator gave it, for the next time it opens, in the user's
// state file.
TEST(Preview, KeepsItsSize) {
    TempDir config;
    ScopedEnv home(kConfigHome, config.Path().string());
    {
        PreviewWindowFixture f;
        f.Form().OpenPreview();
        f.ResizePreview(531, 377);
        EXPECT_TRUE(f.Preview().Close());
    }
    const fs::path file = config / "ncferry" / "ncferry-gui.state";
    EXPECT_NE(ReadBytes(file).find("\npreview-size = 531 377\n"), std::string::npos)
        << ReadBytes(file);
    gcode::PreviewWindow again(Kit());
    EXPECT_EQ(again.ClientSize(), (ui::Size{531, 377}));
}

// A state file that is garbled, oversized, out of bounds or not a file at all is no error: the
// preview opens at its default size, and a folder in the file's place is left as it is.
TEST(Preview, BadStateFilesGiveTheDefaultSize) {
    TempDir config;
    ScopedEnv home(kConfigHome, config.Path().string());
    const fs::path file = config / "ncferry" / "ncferry-gui.state";
    fs::create_directories(file.parent_path());
    const std::string texts[] = {
        "preview-size = wide tall\n",
        "preview-size = 531\n",
        "preview-size = 531 377 12\n",
        "preview-size = -531 377\n",
        std::string("\0\xff\xfe garbage", 12),
        "# ncferry-gui's state\npreview-size = 99999999999 377\n",
        "preview-size = 531 377\n" + std::string(app::kMaxUserStateBytes, '#'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        WriteBytes(file, text);
        const app::UserState state = app::UserState::Load(file.string());
        EXPECT_EQ(state.GetPair("preview-size", 0, 1 << 20), std::nullopt);
        gcode::PreviewWindow preview(Kit());
        EXPECT_EQ(preview.ClientSize(), (ui::Size{720, 540}));
    }
    // Out of the window's bounds: brought within them (the window system may keep it shorter,
    // within the screen).
    WriteBytes(file, "preview-size = 12 90000\n");
    const ui::Size brought = gcode::PreviewWindow(Kit()).ClientSize();
    EXPECT_EQ(brought.width, 240);
    EXPECT_GT(brought.height, 540);
    EXPECT_LE(brought.height, 8000);

    fs::remove(file);
    fs::create_directory(file);
    {
        gcode::PreviewWindow preview(Kit());
        EXPECT_EQ(preview.ClientSize(), (ui::Size{720, 540}));
        preview.SetClientSize(600, 400);
        EXPECT_TRUE(preview.Close());
    }
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_empty(file));
    // Nothing left beside it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

// The state file keeps the keys it does not know, and an earlier version's size is taken
// once there is no state file yet.
TEST(Preview, StateFileKeepsOtherKeysAndTakesTheEarlierSize) {
    TempDir config;
    ScopedEnv home(kConfigHome, config.Path().string());
    const fs::path folder = config / "ncferry";
    fs::create_directories(folder);
    WriteBytes(folder / "ncferry-gui.ini", "[General]\nx=1\n\n[preview]\nsize=@Size(640 410)\n");
    {
        gcode::PreviewWindow preview(Kit());
        EXPECT_EQ(preview.ClientSize(), (ui::Size{640, 410}));
    }
    WriteBytes(folder / "ncferry-gui.state", "later-key = a value\npreview-size = 700 500\n");
    {
        gcode::PreviewWindow preview(Kit());
        EXPECT_EQ(preview.ClientSize(), (ui::Size{700, 500}));
        preview.SetClientSize(650, 450);
        EXPECT_TRUE(preview.Close());
    }
    const std::string text = ReadBytes(folder / "ncferry-gui.state");
    EXPECT_NE(text.find("\nlater-key = a value\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\npreview-size = 650 450\n"), std::string::npos) << text;
}

// A DNC run's program is drawn with the part sent in its own colour, Memo1's echo aside.
TEST(Preview, ShowsTheSentPartOfADncRun) {
    PreviewWindowFixture f;
    f.Form().OpenPreview();
    const fs::path program = f.w.dir / "RUN.NC";
    WriteBytes(program, "G0 X0 Y0\nG1 X10 F100\nY10\nX0\nY0\n");
    f.Form().DncPreviewProgram(program.string());
    ASSERT_EQ(f.Canvas()->Path()->moves.size(), 5u);
    EXPECT_EQ(f.Preview().Caption(), "Toolpath - " + program.string());
    f.Form().DncLineReached(4);
    EXPECT_EQ(f.Canvas()->SentLine(), 3);
    // The echo in Memo1 does not replace the drawing.
    f.Form().Memo1->SetText("G1 X10 F100\n");
    Kit().RealPlatform().ProcessMessages();
    EXPECT_EQ(f.Canvas()->Path()->moves.size(), 5u);
}

// A long program of moves far shorter than a pixel draws merged: about a line per pixel of its
// way (100 mm in some 350 pixels), not one per move.
TEST(Preview, LongProgramsDrawMerged) {
    PreviewWindowFixture f;
    std::string program = "G21 G90 G1 F1000\n";
    char line[64];
    for (int i = 1; i <= 100000; ++i) {
        std::snprintf(line, sizeof line, "X%.3f Y%.3f\n", i * 0.001, i % 2 * 0.001);
        program += line;
    }
    f.Form().Memo1->SetText(program);
    f.Form().OpenPreview();
    f.ResizePreview(400, 300);
    ASSERT_EQ(f.Canvas()->Path()->moves.size(), 100000u);
    f.CanvasSurface().Repaint();
    EXPECT_GT(f.Canvas()->DrawnSegments(), 0);
    EXPECT_LT(f.Canvas()->DrawnSegments(), 1000);
}

}  // namespace
}  // namespace ncferry::app::testing
