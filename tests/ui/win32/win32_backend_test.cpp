// What the Win32 backend does beyond the layer's contract: the memo's CR LF under the layer's
// units, the bar's 32 bits, the red alarm drawn by the status bar's owner, the faces the
// layouts name (Chinese texts shown), the GDI painter's pens, the value list's editor, and
// the system's boxes and dialogs answered with a person's clicks and keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/win32/win32_input.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_person.h"
#include "ui/win32/win32_platform.h"
#include "ui/win32/win32_shots.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_toolkit.h"

namespace ncferry::ui::win32 {
namespace {

// The form most tests here share. Tests find a control by its name and cast its peer by its kind,
// so both must stay as they are. Some sizes count too: the canvas's 300 by 100 is what the paint
// handlers fill, and the bar's width of 300 goes into a tolerance. Label1 names a font and Label2
// none, which the test of the faces relies on.
const ControlRow kControls[] = {
    {.name = "Memo1", .kind = ControlKind::Memo, .bounds = {8, 8, 300, 90}},
    {.name = "ProgressBar1", .kind = ControlKind::ProgressBar, .bounds = {8, 104, 300, 16}},
    {.name = "Label1",
     .kind = ControlKind::Label,
     .bounds = {8, 128, 200, 16},
     .caption = "宋体的标签 NC",
     .font = SongTi(14)},
    {.name = "Label2",
     .kind = ControlKind::Label,
     .bounds = {8, 148, 200, 16},
     .caption = "界面字体 Serial"},
    {.name = "ValueList1", .kind = ControlKind::ValueList, .bounds = {320, 8, 300, 110}},
    {.name = "Canvas1", .kind = ControlKind::Canvas, .bounds = {320, 124, 300, 100}},
    {.name = "Button1",
     .kind = ControlKind::Button,
     .bounds = {8, 200, 90, 25},
     .caption = "发送",
     .glyph = Glyph::Send},
    {.name = "StatusBar1", .kind = ControlKind::StatusBar, .bounds = {0, 236, 640, 20}},
};
// The height of 256 is where the status bar ends: 236 + 20.
const FormLayout kForm{.name = "Form1",
                     .caption = "ncferry 窗口",
                     .bounds = {60, 60, 640, 256},
                     .controls = kControls};

// Gives each test its own toolkit and person. A test queues its answers with Expect before it
// opens a modal window, because the call that opens one returns only when the window is answered.
class Win32Backend : public ::testing::Test {
  protected:
    Win32Backend() : person_(kit_) {}
    // An answer still queued here means that a window the test expected never came up, so the test
    // fails even if its other checks passed.
    void TearDown() override { EXPECT_TRUE(person_.AllAnswered()); }

    // The caller owns the form. Held as a local of the test, it is destroyed before the fixture's
    // toolkit, which it was built on.
    std::unique_ptr<Form> Shown() {
        auto form = std::make_unique<Form>(kit_, kForm);
        form->Show();
        person_.Settle();
        return form;
    }
    // Lets the message loop turn until a step deferred now has run. The ASSERT leaves only this
    // function when the wait fails; the test that called it goes on.
    void Pump() {
        bool done = false;
        kit_.Defer([&done] { done = true; });
        ASSERT_TRUE(person_.PumpUntil([&done] { return done; }));
    }

    // Declared before person_, whose constructor takes it, and so destroyed after it.
    Win32Toolkit kit_;
    Win32Person person_;
};

// The selection as the edit control counts it, in UTF-16 characters with a break as two, to set
// against the layer's units.
std::pair<DWORD, DWORD> NativeSelection(const Memo& memo) {
    DWORD start = 0;
    DWORD end = 0;
    // The two pointers receive full 32-bit offsets; the message's return value has room for just
    // 16 bits of each.
    SendMessageW(HwndOf(memo), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The layer's offsets and the control's drift apart by one for each break before them, so each
// case checks both sides of the conversion: what the control was given and what the layer reads
// back.
TEST_F(Win32Backend, TheMemoHoldsCrLfAndCountsABreakAsOneUnit) {
    auto form = Shown();
    auto& memo = form->Get<Memo>("Memo1");
    // Units: a0 b1 |2 c3 d4 |5 e6 f7 (clef)8,9 g10; the control holds two characters a break.
    memo.SetText("ab\ncd\r\nef\xF0\x9D\x84\x9Eg");
    // The lone LF and the CR LF both end up as CR LF in the control, and both come back as a
    // single LF from Text.
    EXPECT_EQ(WindowText(HwndOf(memo)), L"ab\r\ncd\r\nef\U0001D11Eg");
    // Four letters, two breaks, e and f, two units for the clef (a surrogate pair) and g: 4 + 2 +
    // 2 + 2 + 1 = 11. The control holds 13.
    EXPECT_EQ(memo.Length(), 11u);
    EXPECT_EQ(memo.Text(), "ab\ncd\nef\xF0\x9D\x84\x9Eg");
    struct Case {
        std::size_t start, length;
        DWORD nativeStart, nativeEnd;
        std::int64_t line;
    };
    // A native offset is the unit plus the breaks before it. {6, 4} starts at e, after two breaks,
    // so 6 + 2 = 8, and ends at 10 + 2 = 12. {5, 50} starts on the second break, 5 + 1 = 6, and is
    // cut at the text's end, 11 + 2 = 13. The line counts from 1 and is the one the selection
    // starts in.
    const Case cases[] = {
        {0, 0, 0, 0, 1},    {2, 1, 2, 4, 1},    {3, 2, 4, 6, 2},   {6, 4, 8, 12, 3},
        {10, 1, 12, 13, 3}, {11, 0, 13, 13, 3}, {5, 50, 6, 13, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        memo.SetSelection(c.start, c.length);
        EXPECT_EQ(NativeSelection(memo), std::make_pair(c.nativeStart, c.nativeEnd));
        EXPECT_EQ(memo.SelStart(), c.start);
        // The end is compared rather than the length, so that a selection reaching past the text
        // can be checked as well: 5 + 50 is cut to 11, which leaves a length of 6.
        EXPECT_EQ(memo.SelStart() + memo.SelLength(),
                  std::min<std::size_t>(c.start + c.length, 11));
        EXPECT_EQ(memo.CaretLine(), c.line);
    }
    // A person's Enter is one unit more, two characters more in the control.
    memo.SetSelection(1, 0);
    person_.Type(memo, "\n");
    EXPECT_EQ(memo.Text(), "a\nb\ncd\nef\xF0\x9D\x84\x9Eg");
    EXPECT_EQ(memo.Length(), 12u);
    EXPECT_EQ(memo.SelStart(), 2u);
    // Twelve units and three breaks, each a character longer in the control: 12 + 3.
    EXPECT_EQ(GetWindowTextLengthW(HwndOf(memo)), 15);
    // Appended lines leave the selection where it was.
    memo.AppendLine("M30");
    EXPECT_EQ(memo.SelStart(), 2u);
    // The break goes in front of the appended line, as the last line had none of its own, and none
    // is put after it.
    EXPECT_EQ(memo.Text(), "a\nb\ncd\nef\xF0\x9D\x84\x9Eg\nM30");
}

// Ranges are 64 bits wide in the layer and 32 in the native bar. Small ones are passed on moved to
// start at 0; wide ones are shown as a share of kScaledRange.
TEST_F(Win32Backend, TheBarShowsWideRangesScaledTo32Bits) {
    auto form = Shown();
    auto& bar = form->Get<ProgressBar>("ProgressBar1");
    // A reference cast: a peer of another class throws std::bad_cast and fails the test, where a
    // pointer cast would give null.
    auto& native = dynamic_cast<ProgressWindow&>(bar.Peer());
    struct Case {
        std::int64_t minimum, maximum, position;
        int nativeMax, nativePosition;
    };
    // {10, 20, 15} becomes 0 to 10 at 5. An empty range becomes 0 to 1 at 0, so the bar has a
    // length. The widest case spans 2^64 - 1, more than a signed 64-bit difference can hold, and 0
    // must still land in its middle. 2^38 of 2^40 is a quarter.
    const Case cases[] = {
        {0, 100, 40, 100, 40},
        {10, 20, 15, 10, 5},
        {0, 0, 0, 1, 0},
        {0, std::int64_t{1} << 62, std::int64_t{1} << 61, ProgressWindow::kScaledRange,
         ProgressWindow::kScaledRange / 2},
        {0, INT64_MAX, INT64_MAX, ProgressWindow::kScaledRange, ProgressWindow::kScaledRange},
        {INT64_MIN, INT64_MAX, 0, ProgressWindow::kScaledRange, ProgressWindow::kScaledRange / 2},
        {0, std::int64_t{1} << 40, std::int64_t{1} << 38, ProgressWindow::kScaledRange,
         ProgressWindow::kScaledRange / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        // The range goes first, since the position is meant within the new range and not within
        // the one the last case left.
        bar.SetRange(c.minimum, c.maximum);
        bar.SetPosition(c.position);
        PBRANGE range{};
        SendMessageW(HwndOf(bar), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(range.iHigh, c.nativeMax);
        EXPECT_EQ(native.NativePosition(), c.nativePosition);
    }
}

// Put in front of the bar's own window procedure to count the positions it is given. Each message
// is passed on, so the bar behaves as it does without it.
LRESULT CALLBACK CountPositions(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                DWORD_PTR data) {
    // The counter is the caller's variable, so the subclass must be removed before that variable
    // goes out of scope.
    if (msg == PBM_SETPOS) ++*reinterpret_cast<int*>(data);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

TEST_F(Win32Backend, TheBarTakesATransfersStepsAsOftenAsItCanShowThem) {
    // The native bar paints itself at once for each new position: a transfer of a hundred
    // thousand blocks gives it only the positions that move it, and both ends.
    auto form = Shown();
    auto& bar = form->Get<ProgressBar>("ProgressBar1");
    auto& native = dynamic_cast<ProgressWindow&>(bar.Peer());
    int given = 0;
    // The procedure and the id 7 together name this subclass; the call that removes it must give
    // the same pair.
    SetWindowSubclass(HwndOf(bar), CountPositions, 7, reinterpret_cast<DWORD_PTR>(&given));
    constexpr int kBlocks = 100000;
    // One block is widened to 64 bits before the product: 100000 * 246 = 24,600,000. That still
    // fits the native bar, and the checks below expect positions unscaled.
    bar.SetRange(0, std::int64_t{kBlocks} * 246);
    bar.SetStep(246);
    for (int i = 0; i < kBlocks / 2; ++i) bar.StepIt();
    // The bar may lag behind the steps by a quarter of a pixel: 24,600,000 over 300 pixels is
    // 82,000 a pixel, a quarter of it 20,500, and 1 for rounding. At the end no lag is allowed, or
    // a finished transfer would look unfinished.
    EXPECT_NEAR(native.NativePosition(), kBlocks / 2 * 246, kBlocks * 246 / 300 / 4 + 1);
    for (int i = 0; i < kBlocks / 2; ++i) bar.StepIt();
    EXPECT_EQ(native.NativePosition(), kBlocks * 246);
    RECT client{};
    GetClientRect(HwndOf(bar), &client);
    // Four positions a pixel and one for each end. At a width of 300 that is 1202 at most, against
    // 100,000 steps. It is checked before the bar goes back to 0, which would add to the count.
    EXPECT_LE(given, 4 * client.right + 2);
    bar.SetPosition(0);
    EXPECT_EQ(native.NativePosition(), 0);
    RemoveWindowSubclass(HwndOf(bar), CountPositions, 7);
}

// Panel indexes start at 0, so panel 1 is the second one. The alarm is set, replaced by plain text
// and set again, which shows that neither state sticks.
TEST_F(Win32Backend, TheAlarmPanelIsDrawnRedAndItsTipIsThePanels) {
    auto form = Shown();
    auto& bar = form->Get<StatusBar>("StatusBar1");
    auto& native = dynamic_cast<StatusWindow&>(bar.Peer());
    bar.SetPanels({200, 200, 240});
    const Rect panel = native.PanelRect(1);
    const RECT area{panel.left, panel.top, panel.Right(), panel.Bottom()};
    struct Case {
        bool alarm;
        int minRed;
        int maxRed;
    };
    // The upper bound of 2^20 is no real limit: the panel, about 200 by 20, has some 4000 pixels.
    // Without an alarm not one red pixel may be left.
    const Case cases[] = {{true, 10, 1 << 20}, {false, 0, 0}, {true, 10, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        if (c.alarm) {
            bar.SetPanelAlarm(1, "NC 无应答 MMMM");
        } else {
            bar.SetPanelText(1, "正常 MMMM");
        }
        bar.Repaint();
        // The low word of the answer is the text's length, the high word the way the panel is
        // drawn.
        const auto type = HIWORD(SendMessageW(HwndOf(bar), SB_GETTEXTLENGTHW, 1, 0));
        EXPECT_EQ((type & HIWORD(SBT_OWNERDRAW)) != 0 || (type & SBT_OWNERDRAW) != 0, c.alarm);
        const Picture shot = Shoot(HwndOf(bar));
        const int red = shot.Count(area, 0xFF0000, 70);
        EXPECT_GE(red, c.minRed);
        EXPECT_LE(red, c.maxRed);
        if (c.alarm) SaveShot(shot, "status-alarm.bmp");
    }
    bar.SetPanelToolTip(1, "sent 12 blocks, 3 retries");
    TTTOOLINFOW tool{};
    // The tooltip control goes by this size to tell which layout of the structure it was handed,
    // so it must be set before the message is sent.
    tool.cbSize = sizeof tool;
    tool.hwnd = HwndOf(bar);
    // The control finds a tool by window and id together. Panel 1's tip is kept under id 2, one
    // above the panel's index.
    tool.uId = 2;
    wchar_t text[128] = {};
    tool.lpszText = text;
    SendMessageW(kit_.ToolTips(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, L"sent 12 blocks, 3 retries");
}

// The face a control's text is drawn in, and whether it has a glyph for each character.
std::pair<std::wstring, bool> FaceOf(HWND control, const std::wstring& text) {
    // GetTextFaceW names the font the system really picked, which may differ from the one asked
    // for; that is why the font is selected into a device context and not just read from its
    // description.
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::vector<WORD> glyphs(text.size());
    // With this flag a missing character gives 0xFFFF in place of the font's default glyph. The
    // call looks at one UTF-16 unit at a time, so the texts passed here should have no surrogate
    // pairs.
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    // The control's font must be out of the device context before that is released.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    bool all = true;
    for (const WORD g : glyphs) all = all && g != 0xFFFF;
    return {face, all};
}

// First checks the faces by name and by glyph, then fills the form with Chinese texts and saves
// pictures of it and of a message box over it.
TEST_F(Win32Backend, ChineseShowsInTheLayoutsSongTiAndInTheSystemsFace) {
    auto form = Shown();
    const auto [song, songGlyphs] = FaceOf(HwndOf(form->Get<Label>("Label1")), L"宋体的标签");
    // Either SimSun itself or the face that stands in for it where it is not installed.
    EXPECT_TRUE(song == L"SimSun" || song == L"WenQuanYi Zen Hei") << Narrow(song);
    EXPECT_TRUE(songGlyphs);
    NONCLIENTMETRICSW metrics{};
    // Must be set before the call, which fails on a wrong size and would leave the face name
    // empty.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const auto [ui, uiGlyphs] = FaceOf(HwndOf(form->Get<Label>("Label2")), L"Serial");
    // Label2 asks for no font, so it should have the face the system uses for its messages.
    EXPECT_EQ(ui, std::wstring(metrics.lfMessageFont.lfFaceName));
    EXPECT_TRUE(uiGlyphs);

    // The whole window, and a question over it, as a person sees them.
    auto& values = form->Get<ValueList>("ValueList1");
    values.SetTitles("名称", "值");
    values.SetRows({{"IP", "192.168.0.5"}, {"端口", "502"}});
    form->Get<Memo>("Memo1").SetText("O1234 (零件)\nG0 X0 Y0\nM30");
    form->Get<StatusBar>("StatusBar1").SetPanels({200, 200, 240});
    form->Get<StatusBar>("StatusBar1").SetPanelAlarm(1, "NC 无应答");
    form->Get<ProgressBar>("ProgressBar1").SetPosition(60);
    form->Get<Canvas>("Canvas1").OnPaint = [](Painter& p) {
        p.FillRect({0, 0, 300, 100}, {255, 255, 255});
        p.SetPen({0, 0, 255}, 1, PenStyle::Dash);
        p.DrawLine({10, 80}, {290, 20});
        p.SetPen({200, 0, 0}, 2);
        p.DrawEllipse({150, 50}, 30, 20);
        p.DrawText({10, 95}, "刀具路径 X0.000");
    };
    // Repaint and a turn of the loop come before the shot, so that the texts and values just set
    // are in the picture.
    form->Repaint();
    Pump();
    const std::string shot = SaveShot(Shoot(HwndOf(*form)), "form.bmp");
    EXPECT_FALSE(shot.empty());
    std::string boxShot;
    // Queued before the box is opened and run from inside its modal loop, while MessageBox below
    // has yet to return. So the references to this test's locals hold.
    person_.Expect([&](testing::Person& p, const testing::ModalSeen& seen) {
        EXPECT_EQ(seen.text, "删除文件 O1234?");
        const HWND box = kit_.Modal().Top()->window;
        // Paints the box and its children before returning; the picture is taken right after, and
        // the loop has no turn in between.
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        boxShot = SaveShot(Shoot(box), "message-box.bmp");
        p.ClickButton("No");
    });
    // The click on "No" above is what ends this call and gives its result.
    EXPECT_EQ(
        kit_.Modal().MessageBox(form.get(), "删除文件 O1234?", "确认", Platform::Buttons::YesNo),
        kModalNo);
    EXPECT_FALSE(boxShot.empty());
}

// Takes a picture of four lines, one for each pen style, and counts the pixels of each line's
// colour. Then it drags and wheels over the same canvas to check the order and the points of the
// mouse events.
TEST_F(Win32Backend, TheCanvasDrawsThePensStylesThroughGdi) {
    auto form = Shown();
    auto& canvas = form->Get<Canvas>("Canvas1");
    canvas.OnPaint = [](Painter& p) {
        p.FillRect({0, 0, 300, 100}, {255, 255, 255});
        p.SetPen({255, 0, 0}, 1, PenStyle::Solid);
        p.DrawLine({10, 10}, {290, 10});
        p.SetPen({0, 0, 255}, 1, PenStyle::Dash);
        p.DrawLine({10, 30}, {290, 30});
        p.SetPen({0, 160, 0}, 1, PenStyle::Dot);
        p.DrawLine({10, 50}, {290, 50});
        p.SetPen({0, 0, 0}, 1, PenStyle::None);
        p.DrawLine({10, 70}, {290, 70});
    };
    canvas.Repaint();
    const Picture shot = Shoot(HwndOf(canvas));
    SaveShot(shot, "canvas.bmp");
    struct Case {
        int y;
        std::uint32_t rgb;
        int minShare, maxShare;  // in percent of the line's 280 pixels
    };
    // Solid all; dashes 4 on 2 off (two thirds); dots 1 on 2 off (a third); no pen nothing.
    const Case cases[] = {{10, 0xFF0000, 95, 100},
                          {30, 0x0000FF, 55, 78},
                          {50, 0x00A000, 25, 45},
                          {70, 0x000000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // A strip one pixel high from x 10 to 290. Both sides are kept multiplied out to avoid
        // rounding: two thirds of 280 is about 187 pixels, and 18,700 lies between 55 * 280 =
        // 15,400 and 78 * 280 = 21,840.
        const int on = shot.Count(RECT{10, c.y, 290, c.y + 1}, c.rgb, 40);
        EXPECT_GE(on * 100, c.minShare * 280);
        EXPECT_LE(on * 100, c.maxShare * 280);
    }

    std::vector<std::string> events;
    canvas.OnMouseDown = [&](const MouseEvent& e) {
        events.push_back("down " + std::to_string(static_cast<int>(e.at.x)));
    };
    canvas.OnMouseMove = [&](const MouseEvent& e) {
        events.push_back("move " + std::to_string(static_cast<int>(e.at.x)));
    };
    canvas.OnMouseUp = [&](const MouseEvent& e) {
        events.push_back("up " + std::to_string(static_cast<int>(e.at.x)));
    };
    canvas.OnMouseWheel = [&](Point at, double steps) {
        // Ten times the steps, so that a part of a step would show in the text as well: half a
        // step would read 5.
        events.push_back("wheel " + std::to_string(static_cast<int>(at.x)) + " " +
                         std::to_string(static_cast<int>(steps * 10)));
    };
    person_.Drag(canvas, {20, 20}, {60, 40});
    person_.Wheel(canvas, {100, 50}, -2);
    // The drag from 20 to 60 comes as a move to the middle and a move to the end. The wheel's
    // point is the canvas's own, as the drag's points are, and turning it the other way keeps its
    // minus sign.
    EXPECT_EQ(events, (std::vector<std::string>{"down 20", "move 40", "move 60", "up 60",
                                                "wheel 100 -20"}));
}

// Follows one edit from click to Enter. The list's rows change when the editor closes, and the
// rule is asked about the text a key would make, before it is there.
TEST_F(Win32Backend, TheValueListEditsAValueInPlaceAndRefusesAKeyTheRuleRefuses) {
    auto form = Shown();
    auto& values = form->Get<ValueList>("ValueList1");
    auto& native = dynamic_cast<ValueListWindow&>(values.Peer());
    values.SetRows({{"IP", "10.0.0.1"}, {"Port", "502"}});
    values.Accepts = [](const std::string& v) { return v.size() <= 4; };
    person_.ClickValue(values, 1);
    // An ASSERT, since the lines below read the text of this editor.
    ASSERT_NE(native.Editor(), nullptr);
    EXPECT_EQ(native.EditedRow(), 1);
    // The editor offers the value selected: typing takes its place, as far as the rule lets it.
    person_.Type(values, "50210");
    // The first key replaces the selected "502". Then 5, 50, 502 and 5021 pass, and the last 0
    // would make five characters, so that key alone is dropped.
    EXPECT_EQ(WindowText(native.Editor()), L"5021");
    // Enter takes the value in and ends the edit.
    person_.Key(values, KeyEvent{.key = Key::Enter});
    EXPECT_EQ(native.Editor(), nullptr);
    EXPECT_EQ(values.Rows(), (std::vector<ValueRow>{{"IP", "10.0.0.1"}, {"Port", "5021"}}));
}

// Each case opens a real box and answers it from inside its loop. The results must be the layer's
// own, whichever way the box was closed.
TEST_F(Win32Backend, TheSystemsBoxesTakeTheirAnswersFromClicksAndKeys) {
    using B = Platform::Buttons;
    struct Case {
        const char* what;
        B buttons;
        std::function<void(testing::Person&)> answer;
        int result;
    };
    // Esc takes the gentlest way out the box has: Cancel where there is one, No on Yes and No, and
    // OK where that is the sole button.
    const Case cases[] = {
        {"OK clicked", B::OkCancel, [](testing::Person& p) { p.ClickButton("OK"); }, kModalOk},
        {"Cancel clicked", B::OkCancel, [](testing::Person& p) { p.ClickButton("Cancel"); },
         kModalCancel},
        {"Yes clicked", B::YesNo, [](testing::Person& p) { p.ClickButton("Yes"); }, kModalYes},
        {"Esc on OK", B::Ok, [](testing::Person& p) { p.Escape(); }, kModalOk},
        {"Esc on OK and Cancel", B::OkCancel, [](testing::Person& p) { p.Escape(); }, kModalCancel},
        {"Esc on Yes and No", B::YesNo, [](testing::Person& p) { p.Escape(); }, kModalNo},
    };
    auto form = Shown();
    // The box is opened without a parent below, and the main form must be held back all the same.
    kit_.SetMainForm(form.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        person_.Expect([&](testing::Person& p, const testing::ModalSeen& seen) {
            EXPECT_EQ(seen.title, "问题");
            EXPECT_EQ(seen.text, "继续?");
            // A system box is no form of the layer, so there is none to report.
            EXPECT_EQ(seen.form, nullptr);
            // The window under the box takes no input meanwhile.
            EXPECT_FALSE(IsWindowEnabled(HwndOf(*form)));
            c.answer(p);
        });
        // Clears what an earlier case may have left, so that EscapePressed below speaks of this
        // box alone.
        kit_.Modal().ForgetEscape();
        EXPECT_EQ(kit_.Modal().MessageBox(nullptr, "继续?", "问题", c.buttons), c.result);
        EXPECT_TRUE(IsWindowEnabled(HwndOf(*form)));
        // The box's Esc was the box's: no stop of what runs.
        EXPECT_FALSE(kit_.Modal().EscapePressed());
    }
}

// The string passed in is both the offer and the result: it changes when the box is confirmed and
// must be untouched when it is not.
TEST_F(Win32Backend, TheInputBoxOffersItsTextSelectedAndCancelKeepsIt) {
    struct Case {
        const char* what;
        std::function<void(testing::Person&)> answer;
        bool confirmed;
        std::string value;
    };
    // "typed over" sends just the new name. Were the offered text not selected, the result would
    // hold "PRG" as well.
    const Case cases[] = {
        {"typed over", [](testing::Person& p) { p.TypeAndEnter("新目录"); }, true, "新目录"},
        {"OK as offered", [](testing::Person& p) { p.ClickButton("OK"); }, true, "PRG"},
        {"Cancel", [](testing::Person& p) { p.ClickButton("Cancel"); }, false, "PRG"},
        {"Esc", [](testing::Person& p) { p.Escape(); }, false, "PRG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        person_.Expect([&](testing::Person& p, const testing::ModalSeen& seen) {
            EXPECT_EQ(seen.title, "新建目录");
            EXPECT_EQ(seen.form, nullptr);
            c.answer(p);
        });
        std::string value = "PRG";
        EXPECT_EQ(kit_.Modal().InputQuery(nullptr, "新建目录", "名称:", value), c.confirmed);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(Win32Backend, TheFileDialogsTakeATypedPathAndTheLayersFilter) {
    // The bars become NULs and one more NUL ends the list: 9 + 11 + 4 + 4 + 1 = 29. The length has
    // to be given, as a wstring made from the literal alone would stop after "NC files".
    EXPECT_EQ(NativeFilter("NC files|*.nc;*.cnc|All|*.*"),
              std::wstring(L"NC files\0*.nc;*.cnc\0All\0*.*\0\0", 29));
    // A name without a pattern gets "*", so it lets any file through: 8 + 1 + 1 + 2 NULs = 12.
    EXPECT_EQ(NativeFilter("Programs"), std::wstring(L"Programs\0*\0\0", 12));
    EXPECT_EQ(NativeFilter(""), std::wstring(L"\0", 1));

    const std::filesystem::path scratch =
        std::filesystem::path(NCFERRY_BINARY_DIR) / "tmp" / "win32-dialogs";
    // What an interrupted run left would otherwise still be here, a saved file among it.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    const std::filesystem::path existing = scratch / "O1234.NC";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog looks for it.
    std::ofstream(existing) << "O1234\r\nM30\r\n";
    // With backslashes, as the dialog gives paths back; the comparison below is of plain strings.
    const std::string absolute = std::filesystem::absolute(existing).make_preferred().string();
    // No file has this name yet, so the save dialog has no reason to ask about overwriting. Such a
    // question would be a second window, and each case queues one answer.
    const std::string saved =
        (std::filesystem::absolute(scratch) / "新.NC").make_preferred().string();
    struct Case {
        bool save;
        std::string typed;
        bool confirmed;
    };
    // An empty path stands for the case that cancels.
    const Case cases[] = {{false, absolute, true}, {true, saved, true}, {false, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        person_.Expect([&](testing::Person& p, const testing::ModalSeen&) {
            if (c.typed.empty()) {
                p.ClickButton("Cancel");
            } else {
                p.ChooseFile(c.typed);
            }
        });
        // Made anew for each case, so a name chosen in one cannot pass for the result of the next.
        FileDialog dialog{"O1234.NC", "NC files|*.nc;*.cnc|All|*.*"};
        const bool confirmed = c.save ? kit_.Modal().ExecuteSave(nullptr, dialog)
                                      : kit_.Modal().ExecuteOpen(nullptr, dialog);
        EXPECT_EQ(confirmed, c.confirmed);
        if (c.confirmed) {
            EXPECT_EQ(dialog.FileName, c.typed);
        }
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace ncferry::ui::win32

namespace ncferry::ui::win32 {
namespace {

// Two ways a stray input could answer something it was not meant for: a key still held down when
// the box opens, and the second press of a double click, which falls on whatever lay under the
// box.
TEST_F(Win32Backend, AHeldKeyAndADoubleClicksSecondPressAnswerNoQuestion) {
    // A held Enter's repeats reach the box and answer nothing; a fresh press does.
    struct Case {
        bool repeat;
        int result;
    };
    for (const Case c : {Case{true, kModalCancel}, Case{false, kModalOk}}) {
        SCOPED_TRACE(c.repeat);
        person_.Expect([&](testing::Person& p, const testing::ModalSeen&) {
            p.PressKey(KeyEvent{.key = Key::Enter, .autoRepeat = c.repeat});
            // If Enter was taken, the box is gone and the result is OK. If not, it still stands
            // and Cancel closes it, so the result tells which of the two happened and the modal
            // loop ends either way.
            if (kit_.Modal().ModalOpen() && kit_.Modal().Top()->kind == OpenModal::Kind::Message) {
                p.ClickButton("Cancel");
            }
        });
        EXPECT_EQ(kit_.Modal().MessageBox(nullptr, "继续?", "问题", Platform::Buttons::OkCancel),
                  c.result);
    }

    // The box stands over the canvas; its OK is clicked twice in quick succession: the second
    // press lands on the canvas under it and is taken by no one. A press farther off is.
    const ControlRow controls[] = {
        {.name = "Canvas1", .kind = ControlKind::Canvas, .bounds = {0, 0, 600, 400}}};
    // The canvas fills the form, so a press that falls through the box lands on it.
    const FormLayout layout{
        .name = "Under", .caption = "Under", .bounds = {100, 100, 600, 400}, .controls = controls};
    Form form(kit_, layout);
    form.Show();
    auto& canvas = form.Get<Canvas>("Canvas1");
    int presses = 0;
    canvas.OnMouseDown = [&](const MouseEvent&) { ++presses; };
    const HWND under = HwndOf(canvas);
    // How far to the right of OK the second press falls, and how many presses the canvas should
    // then have seen.
    struct Far {
        int dx;
        int presses;
    };
    for (const Far f : {Far{0, 0}, Far{60, 1}}) {
        SCOPED_TRACE(f.dx);
        presses = 0;
        person_.Expect([&](testing::Person& p, const testing::ModalSeen&) {
            const HWND box = kit_.Modal().Top()->window;
            HWND ok = nullptr;
            // The callback is a plain function pointer and can capture nothing, so the address of
            // ok travels through the LPARAM. Returning FALSE ends the search at the first match.
            EnumChildWindows(
                box,
                [](HWND hwnd, LPARAM lp) -> BOOL {
                    if (ClassName(hwnd) == L"Button" && WindowText(hwnd) == L"OK") {
                        *reinterpret_cast<HWND*>(lp) = hwnd;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&ok));
            ASSERT_NE(ok, nullptr);
            RECT r{};
            GetWindowRect(ok, &r);
            // Worked out in screen coordinates before OK is clicked, while the button still has a
            // place on the screen.
            POINT second{(r.left + r.right) / 2 + f.dx, (r.top + r.bottom) / 2};
            p.ClickButton("OK");
            // Mouse messages carry points relative to the window that gets them, here the canvas.
            ScreenToClient(under, &second);
            // Windows gives the second press of a quick pair as a double-click message in place of
            // a button-down. Posted and not sent, it waits in the queue until the loop takes it.
            PostMessageW(under, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.x, second.y));
            PostMessageW(under, WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
        });
        EXPECT_EQ(kit_.Modal().MessageBox(&form, "继续?", "问题", Platform::Buttons::Ok), kModalOk);
        // The posted messages need their turn before the presses are counted; without it a count
        // of 0 would prove nothing.
        person_.Settle();
        EXPECT_EQ(presses, f.presses);
    }
}

}  // namespace
}  // namespace ncferry::ui::win32

namespace ncferry::ui::win32 {
namespace {

const ControlRow kKinds[] = {
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 8, 120, 21}},
    {.name = "SpeedButton1",
     .kind = ControlKind::SpeedButton,
     .bounds = {132, 8, 23, 21},
     .caption = "..."},
    {.name = "ListBox1", .kind = ControlKind::ListBox, .bounds = {8, 40, 150, 100}},
    {.name = "ListView1", .kind = ControlKind::ListView, .bounds = {170, 8, 300, 200}},
    {.name = "ComboBox1", .kind = ControlKind::ComboBox, .bounds = {8, 150, 150, 21}},
    {.name = "GroupBox1",
     .kind = ControlKind::GroupBox,
     .bounds = {8, 180, 150, 9},
     .caption = "链接"},
};
const FormLayout kKindsForm{
    .name = "Kinds", .caption = "Kinds", .bounds = {80, 80, 480, 220}, .controls = kKinds};

// Divides by 2.0 to keep the half: edges 0 and 13 give 6.5.
Point MiddleOf(const RECT& r) {
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
}

// Takes one form through a speed button, a list box, an icon view with its menu, and a combo box,
// each worked by the person and then read back through the layer.
TEST_F(Win32Backend, TheKindsTheContractLeavesOutTakeAPersonsInputToo) {
    Form form(kit_, kKindsForm);
    form.Show();
    person_.Settle();

    // A speed button runs its click and leaves the keyboard where it was.
    auto& edit = form.Get<Edit>("Edit1");
    auto& speed = form.Get<Button>("SpeedButton1");
    int speedClicks = 0;
    speed.OnClick = [&] { ++speedClicks; };
    // Gives the edit the keyboard first, so there is a focus the speed button could wrongly take.
    edit.SetFocus();
    person_.Click(speed);
    EXPECT_EQ(speedClicks, 1);
    EXPECT_TRUE(edit.Focused());

    // A list box: a press on an item chooses it, a double click on it runs its handler.
    auto& box = form.Get<ListBox>("ListBox1");
    box.SetItems({"COM1", "COM2", "COM3"});
    int boxClicks = 0;
    int boxDoubles = 0;
    box.OnClick = [&] { ++boxClicks; };
    box.OnDblClick = [&] { ++boxDoubles; };
    RECT item{};
    // The rectangle comes in the list box's own client coordinates, which are what ClickAt
    // expects.
    SendMessageW(HwndOf(box), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    person_.ClickAt(box, MiddleOf(item));
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(boxClicks, 1);
    SendMessageW(HwndOf(box), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    person_.DoubleClickAt(box, MiddleOf(item));
    EXPECT_EQ(box.ItemIndex(), 1);
    EXPECT_EQ(boxDoubles, 1);

    // An icon view: its rows stand where it says, a click there selects the row, and the
    // context menu's items run unless disabled.
    auto& list = form.Get<ListView>("ListView1");
    list.SetColumns({{"Name", 100}}, true);
    list.SetRows({{{"PRG"}, kDirectoryImage}, {{"A.NC"}, kFileImage}, {{"1"}, kDeviceImage}});
    PopupMenu menu("PopupMenu1");
    std::vector<std::string> chosen;
    menu.Add("Open").OnClick = [&] { chosen.push_back("Open"); };
    menu.AddSeparator();
    MenuItem& removed = menu.Add("Delete");
    removed.OnClick = [&] { chosen.push_back("Delete"); };
    removed.enabled = false;
    list.SetPopupMenu(&menu);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Rect r = list.RowRect(row);
        // A row with no width has not been laid out, and a click in its middle would tell nothing.
        ASSERT_GT(r.width, 0);
        person_.ClickRow(list, row);
        EXPECT_EQ(list.Selected(), std::vector<int>{row});
        // Asks the reverse of RowRect: the middle of a row's rectangle must lead back to that row.
        EXPECT_EQ(list.RowAt(testing::Person::Middle(r)), row);
    }
    // The disabled item is tried first. Were it to run, chosen would hold "Delete" ahead of
    // "Open".
    for (const char* caption : {"Delete", "Open"}) {
        person_.RightClickRow(list, 0);
        person_.ChooseMenuItem(caption);
    }
    EXPECT_EQ(chosen, std::vector<std::string>{"Open"});
    // The loop above ended with row 2 selected, so the right click itself must have moved the
    // selection to row 0.
    EXPECT_EQ(list.Selected(), std::vector<int>{0});

    // A combo box made a list only: typing changes nothing, a choice from its list does.
    auto& combo = form.Get<ComboBox>("ComboBox1");
    combo.SetItems({"9600", "19200", "115200"});
    combo.SetEditable(false);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    // No item begins with x, so even a list that jumps to a typed letter has nowhere to go.
    person_.Type(combo, "x");
    EXPECT_EQ(changes, 0);
    person_.ChooseItem(combo, 2);
    // One choice, one change: opening the list and moving over its rows must not count.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.Text(), "115200");

    EXPECT_EQ(WindowText(HwndOf(form.Get<Label>("GroupBox1"))), L"链接");
}

TEST_F(Win32Backend, AFlatGroupBoxIsAnEtchedLineOnTheFormsFace) {
    // The main window's separator: a group box nine pixels high without a caption, made
    // before the buttons whose bottoms lie on it. Its frame shows as the system's etched line
    // along its bottom; above it is the form's face, never left unpainted (the form paints
    // nothing under its controls); the buttons show whole over it.
    const ControlRow controls[] = {
        {.name = "GroupBox1", .kind = ControlKind::GroupBox, .bounds = {8, 23, 300, 9}},
        {.name = "Button1", .kind = ControlKind::Button, .bounds = {200, 0, 100, 26}}};
    // The box covers y 23 to 32 and the button y 0 to 26, so they overlap in three rows, between x
    // 200 and 300.
    const FormLayout layout{
        .name = "Line", .caption = "Line", .bounds = {120, 120, 320, 60}, .controls = controls};
    Form form(kit_, layout);
    form.Show();
    person_.Settle();
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    // A COLORREF has red in its lowest byte, while the pictures are counted by red in the highest,
    // so the bytes are put in reverse order.
    const std::uint32_t face =
        static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    const HWND box = HwndOf(form.Get<Label>("GroupBox1"));
    RedrawWindow(HwndOf(form), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The box painted again alone, as when it moves.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SaveShot(Shoot(HwndOf(form)), "group-box.bmp");

    const Picture shot = Shoot(box);
    // Four pixels are left out at each end, where the frame turns its corners; so a row has width
    // - 8 pixels to count.
    const auto row = [&](int y) { return RECT{4, y, shot.width - 4, y + 1}; };
    const int width = shot.width - 8;
    // The etched line takes up most of the bottom row, so less than a quarter of it may still have
    // the face's colour.
    EXPECT_LT(shot.Count(row(shot.height - 1), face, 8), width / 4);
    // Row 4 of the nine is y 27 on the form, just below the button, so nothing but the face
    // belongs there.
    EXPECT_EQ(shot.Count(row(shot.height / 2), face, 8), width);
    for (int y = 0; y < shot.height; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(shot.Count(row(y), 0x000000, 40), 0);
    }
    // The button's frame, its bottom edge over the box included, as the button drew it.
    const Picture button = Shoot(HwndOf(form.Get<Button>("Button1")));
    const RECT edge{4, button.height - 1, button.width - 4, button.height};
    // Were the box painted over the button, this edge would be mostly face. For a button 100 wide,
    // fewer than 46 of the 92 pixels may be.
    EXPECT_LT(button.Count(edge, face, 8), (button.width - 8) / 2);
}

}  // namespace
}  // namespace ncferry::ui::win32

namespace ncferry::ui::win32 {
namespace {

// In screen coordinates, as SystemClick takes them.
POINT ScreenMiddle(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Here the input goes through SystemClick and SystemKey rather than the person's methods. The box
// opens from within the list's double-click handler, so what is left of that double click meets
// the new box, and the first press meant for the box must still count.
TEST_F(Win32Backend, AQuestionTakesThePersonsFirstClickOrEscFromTheSystemsInput) {
    // As the window asks whether to read a file: a double click on its row opens the box, and
    // the person's first press there answers it.
    const ControlRow controls[] = {
        {.name = "ListView1", .kind = ControlKind::ListView, .bounds = {8, 8, 400, 300}}};
    const FormLayout layout{
        .name = "Files", .caption = "Files", .bounds = {120, 120, 420, 330}, .controls = controls};
    Form form(kit_, layout);
    kit_.SetMainForm(&form);
    form.Show();
    auto& list = form.Get<ListView>("ListView1");
    list.SetColumns({{"File", 300}});
    list.SetRows({{{"A.NC"}, kFileImage}, {{"B.NC"}, kFileImage}});
    person_.Settle();

    using B = Platform::Buttons;
    struct Case {
        const char* what;
        B buttons;
        const wchar_t* button;  // null: Esc
        int result;
    };
    const Case cases[] = {{"OK clicked", B::OkCancel, L"OK", kModalOk},
                          {"Esc", B::OkCancel, nullptr, kModalCancel},
                          {"Cancel clicked", B::OkCancel, L"Cancel", kModalCancel},
                          {"Yes clicked", B::YesNo, L"Yes", kModalYes},
                          {"Esc on Yes and No", B::YesNo, nullptr, kModalNo},
                          {"OK clicked again", B::OkCancel, L"OK", kModalOk}};
    // Stands for no answer yet. The wait below ends when it changes.
    int answer = -1;
    int asked = 0;
    B buttons = B::OkCancel;
    // Runs inside the double click's handling and returns when the box is answered. It reads
    // buttons at that moment, so each case sets them before it clicks.
    list.OnDblClick = [&] {
        ++asked;
        answer =
            kit_.Modal().MessageBox(&form, "确定读取远程文件吗？: \\A.NC", "读远程文件？", buttons);
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = -1;
        asked = 0;
        buttons = c.buttons;
        ++round;
        bool stayed = false;
        person_.Expect([&](testing::Person&, const testing::ModalSeen& seen) {
            EXPECT_EQ(seen.title, "读远程文件？");
            const HWND box = kit_.Modal().Top()->window;
            // A box the press did not answer is closed after a while, so the test goes on.
            kit_.Defer(
                [&, mine = round] {
                    // A closer may come due after its case is over: one from round 1 that fires in
                    // round 2 sees 2 != 1 and leaves the new box alone. This test comes before
                    // stayed is touched, as that variable lives no longer than its round.
                    if (round != mine || !kit_.Modal().ModalOpen()) return;
                    stayed = true;
                    kit_.Modal().Escape(*kit_.Modal().Top());
                },
                3000);
            if (!c.button) {
                SystemKey(VK_ESCAPE);
                return;
            }
            HWND button = nullptr;
            for (HWND w = FindWindowExW(box, nullptr, L"Button", nullptr); w;
                 w = FindWindowExW(box, w, L"Button", nullptr)) {
                std::wstring text = WindowText(w);
                // The caption may hold the mark of its shortcut letter: "&Yes" has to match "Yes".
                std::erase(text, L'&');
                if (text == c.button) button = w;
            }
            ASSERT_NE(button, nullptr);
            SystemClick(ScreenMiddle(button));
        });
        // The row's place is in the list's coordinates and must be turned into the screen's before
        // the click.
        const Rect row = list.RowRect(0);
        POINT at{row.left + 20, row.top + row.height / 2};
        ClientToScreen(HwndOf(list), &at);
        SystemClick(at, true);
        // One press answers: the box is gone within the time a person waits for it.
        EXPECT_TRUE(person_.PumpUntil([&] { return answer != -1; }, 5000));
        // The wait of 5000 ms above outlasts the closer's 3000 ms, so a box the press did not
        // answer ends as a failed case here and does not hold up the run.
        EXPECT_FALSE(stayed);
        EXPECT_EQ(answer, c.result);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(kit_.Modal().ModalOpen());
        // Whatever is left of the person's input is handled before the next case.
        person_.PumpUntil([] { return false; }, 600);
        // Still one after another 600 ms: nothing left of the clicks has opened a second question.
        EXPECT_EQ(asked, 1);
    }
}

}  // namespace
}  // namespace ncferry::ui::win32

namespace ncferry::ui::win32 {
namespace {

// Compares the label as it stands after a change of caption with the same label painted from
// scratch. A difference means that something was left unpainted or stale.
TEST_F(Win32Backend, ALabelThatGrowsWithItsCaptionShowsItWhole) {
    // The caption changes first and the label grows to it after: what the narrower label
    // wrapped away must show once it is wide enough, as it shows when painted anew.
    const ControlRow controls[] = {{.name = "Label1",
                                     .kind = ControlKind::Label,
                                     .bounds = {8, 8, 72, 16},
                                     .caption = "当前目录:",
                                     .font = SongTi(16),
                                     .color = kGreenText}};
    const FormLayout layout{
        .name = "Path", .caption = "Path", .bounds = {100, 100, 400, 80}, .controls = controls};
    Form form(kit_, layout);
    form.Show();
    person_.Settle();
    auto& label = form.Get<Label>("Label1");
    const HWND hwnd = HwndOf(label);
    // Grows twice and then goes back to the first caption, so a label that shrinks is checked too.
    const char* const captions[] = {"%DirList%%\\", "%DirList%%\\表\\", "%DirList%%\\表\\PRG\\",
                                    "%DirList%%\\"};
    for (const char* caption : captions) {
        SCOPED_TRACE(caption);
        label.SetCaption(caption);
        // Paints at once, but just the part the change marked as out of date. That is what a
        // person would see.
        UpdateWindow(hwnd);
        const Picture shown = Shoot(hwnd);
        // Marks the whole label as out of date, for the picture to compare with.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const Picture anew = Shoot(hwnd);
        // The sizes must agree first, or comparing the pixels would say nothing about the
        // painting.
        ASSERT_EQ(shown.width, anew.width);
        EXPECT_TRUE(shown.pixels == anew.pixels);
        // All of it in one line: the label's text is as wide as the label.
        RECT all{0, 0, anew.width, anew.height};
        // Two blank pictures would be equal as well, so some of the text's green has to be there.
        EXPECT_GT(anew.Count(all, 0x008000, 40), 0);
        if (shown.pixels != anew.pixels) SaveShot(shown, "label-grown.bmp");
    }
}

}  // namespace
}  // namespace ncferry::ui::win32
