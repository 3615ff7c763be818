// The toolpath preview in the window: opened from the main window, drawing Memo1's program,
// tied to Memo1's caret both ways, redrawn after edits, kept interactive for long programs, and
// its size kept in the user's state file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>

#include "app/form1.h"
#include "app/user_state.h"
#include "app_support.h"
#include "gcode/gui/preview_window.h"
#include "scoped_env.h"

namespace ncferry::app::testing {
namespace {

const std::string kSquare =
    "%\nO0001 (SQUARE 50)\nG21 G90 G17\nT1 M06\nG00 X0 Y0 Z5.0\nM03 S3000\nG01 Z-2.0 F150\n"
    "G01 X50.0 F400\nY50.0\nX0\nY0\nG00 Z50.0\nM30\n%";

QPointF At(ui::Point p) {
    return {p.x, p.y};
}

// Where a line (from 1) of an ASCII text starts, in the memo's units.
std::size_t LineStart(const std::string& text, int line) {
    std::size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    return at;
}

std::string Selected(const ui::Memo& memo) {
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
    QWidget* CanvasWidget() { return Widget(Canvas()->Surface()); }
    // The preview's size as a person drags its frame.
    void ResizePreview(int width, int height) {
        Widget(Preview())->resize(width, height);
        QCoreApplication::processEvents();
    }

    void Click(QWidget* target, QPointF at, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent press(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        if (type != QEvent::MouseButtonPress) return;
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    Window w;
};

// Ctrl+P, a key to the main window as the window system gives it, opens the preview on
// Memo1's program, fitted, with its figures.
TEST(Preview, CtrlPOpensItOnMemo1sProgram) {
    PreviewWindowFixture f;
    f.Form().Show();
    QWidget* main = Widget(f.Form());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->windowHandle()));
    EXPECT_EQ(f.Form().Preview(), nullptr);
    qt_handleKeyEvent(main->windowHandle(), QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier,
                      QStringLiteral("\x10"));
    qt_handleKeyEvent(main->windowHandle(), QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier,
                      QStringLiteral("\x10"));
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Preview().Visible());
    EXPECT_TRUE(Widget(f.Preview())->isVisible());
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
    f.Click(f.CanvasWidget(), At(middle));
    EXPECT_EQ(f.Form().Memo1->CaretLine(), 9);
    EXPECT_EQ(Selected(*f.Form().Memo1), "Y50.0");
    EXPECT_EQ(f.Canvas()->SelectedLine(), 9);
    // A click far from every move changes nothing.
    f.Click(f.CanvasWidget(), QPointF(2, 2));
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
    QWheelEvent wheel(At(corner), f.CanvasWidget()->mapToGlobal(At(corner)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.CanvasWidget(), &wheel);
    EXPECT_NEAR(f.Canvas()->Scale(), fitted * 1.25 * 1.25, 1e-9);
    const ui::Point after = f.Canvas()->ToPixel({50, 50, 0});
    EXPECT_NEAR(after.x, corner.x, 1e-6);
    EXPECT_NEAR(after.y, corner.y, 1e-6);

    // From a move's middle; let go where that middle is after the pan: on the move again.
    const QPointF from = At(f.Canvas()->ToPixel({50, 25, -2})), to = from + QPointF(60, 30);
    const std::int64_t selected = f.Canvas()->SelectedLine();
    QMouseEvent press(QEvent::MouseButtonPress, from, f.CanvasWidget()->mapToGlobal(from),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.CanvasWidget(), &press);
    QMouseEvent move(QEvent::MouseMove, to, f.CanvasWidget()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.CanvasWidget(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, f.CanvasWidget()->mapToGlobal(to),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.CanvasWidget(), &release);
    const ui::Point panned = f.Canvas()->ToPixel({50, 50, 0});
    EXPECT_NEAR(panned.x, after.x + 60, 1e-6);
    EXPECT_NEAR(panned.y, after.y + 30, 1e-6);
    // A drag is no click: the selection stays.
    ASSERT_EQ(f.Canvas()->MoveAt({to.x(), to.y()}), 4);
    EXPECT_EQ(f.Canvas()->SelectedLine(), selected);
    EXPECT_NE(f.Form().Memo1->CaretLine(), 9);

    QTest::mouseClick(Widget(*f.Preview().FitButton), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.Canvas()->Scale(), fitted);
}

// The sample program of the README, from the source tree (only read).
std::string PocketProgram() {
    std::string text = ReadBytes(fs::path(NCFERRY_SOURCE_DIR) / "docs" / "POCKET.NC");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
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
        for (const QPointF off : {QPointF(0, 0), QPointF(1.5, -1), QPointF(-2, 0.5)}) {
            f.Click(f.CanvasWidget(), At(f.Canvas()->ToPixel(h.at)) + off);
            EXPECT_EQ(f.Canvas()->SelectedLine(), h.line);
            EXPECT_EQ(f.Form().Memo1->CaretLine(), h.line);
        }
    }
    // Halfway along the rapid from the second hole to the third: that rapid's line.
    f.Click(f.CanvasWidget(), At(f.Canvas()->ToPixel({60, 35, 0})));
    EXPECT_EQ(f.Canvas()->SelectedLine(), 23);
}

// The line of figures shows whole at the preview's default size: extents, lengths, time and
// problems. Narrower, it goes on over a second line rather than lose its end.
TEST(Preview, FiguresShowWhole) {
    PreviewWindowFixture f;
    f.Form().Memo1->SetText(PocketProgram());
    f.Form().OpenPreview();
    QLabel* figures = Widget<QLabel>(*f.Preview().Figures);
    ASSERT_NE(figures, nullptr);
    for (const int width : {720, 420}) {
        SCOPED_TRACE(width);
        f.ResizePreview(width, 540);
        const std::string line = f.Preview().FiguresLine();
        ASSERT_TRUE(line.ends_with(" · no problems")) << line;
        ASSERT_NE(line.find(" · 0:0"), std::string::npos) << line;
        // What shows is the line, broken only where it had spaces.
        std::string shown = f.Preview().Figures->Caption();
        if (width == 420) {
            EXPECT_NE(shown.find('\n'), std::string::npos) << shown;
        }
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown, line);
        const QString text = figures->text();
        const QRect room = figures->contentsRect();
        const QRect needed = figures->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | int(figures->alignment()), text);
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
        // Nothing of the figures under the canvas.
        EXPECT_LE(figures->geometry().bottom(), f.CanvasWidget()->geometry().top());
    }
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
    auto* memo = Widget<QPlainTextEdit>(*f.Form().Memo1);
    ASSERT_NE(memo, nullptr);
    f.Click(memo->viewport(), QPointF(1, 5), QEvent::MouseButtonDblClick);
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Preview().Visible());
    f.Form().Memo1->SetText("G0 X10\nG2 X30 R9 F100\n");
    EXPECT_TRUE(PumpUntil([&] { return f.Canvas()->Path()->moves.size() == 2; }, 5000));
    EXPECT_TRUE(f.Preview().FiguresLine().ends_with("1 problem")) << f.Preview().FiguresLine();
    EXPECT_NE(f.Preview().Figures->ToolTip().find("\nline 2: arc radius R9"), std::string::npos)
        << f.Preview().Figures->ToolTip();
    // The view box, chosen from its list, changes the view and fits it.
    SelectItem(f.Preview().ViewBox, 3);
    EXPECT_EQ(f.Canvas()->CurrentView(), gcode::View::Iso);
}

// The preview keeps the size the operator gave it, for the next time it opens, in the user's
// state file.
TEST(Preview, KeepsItsSize) {
    TempDir config;
    ScopedEnv home("XDG_CONFIG_HOME", config.Path().string());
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
    ScopedEnv home("XDG_CONFIG_HOME", config.Path().string());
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
    // Out of the window's bounds: brought within them.
    WriteBytes(file, "preview-size = 12 90000\n");
    EXPECT_EQ(gcode::PreviewWindow(Kit()).ClientSize(), (ui::Size{240, 8000}));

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
    ScopedEnv home("XDG_CONFIG_HOME", config.Path().string());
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
    QCoreApplication::processEvents();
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
    (void)f.CanvasWidget()->grab();
    EXPECT_GT(f.Canvas()->DrawnSegments(), 0);
    EXPECT_LT(f.Canvas()->DrawnSegments(), 1000);
}

// Draws the preview of docs/POCKET.NC (a pocket, arcs, holes) into docs/preview.png of the build
// folder, for a person to look at; tools/update-docs.sh copies it into docs/.
TEST(PreviewPicture, IsDrawn) {
    PreviewWindowFixture f;
    f.Form().Memo1->SetText(PocketProgram());
    f.Form().OpenPreview();
    f.ResizePreview(720, 540);
    f.Form().Memo1->SetSelection(LineStart(PocketProgram(), 10), 0);  // G1 Y50
    QCoreApplication::processEvents();
    const fs::path docs = fs::path(NCFERRY_BINARY_DIR) / "docs";
    fs::create_directories(docs);
    const QImage picture = Widget(f.Preview())->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((docs / "preview.png").string())));
    // The drawing itself: a white canvas with the moves on it, not an empty window.
    const QImage canvas = f.CanvasWidget()->grab().toImage();
    int white = 0, drawn = 0;
    for (int y = 0; y < canvas.height(); y += 2) {
        for (int x = 0; x < canvas.width(); x += 2) {
            const QColor c = canvas.pixelColor(x, y);
            (c == QColor(Qt::white) ? white : drawn) += 1;
        }
    }
    EXPECT_GT(white, drawn);
    EXPECT_GT(drawn, 200);
}

}  // namespace
}  // namespace ncferry::app::testing
