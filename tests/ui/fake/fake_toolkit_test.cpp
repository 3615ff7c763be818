// What the in-memory backend itself promises the tests built on it: the table reaches the
// peers, time is its own clock, every modal window is recorded and answered or closed.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/controls.h"
#include "ui/fake/fake_peers.h"
#include "ui/fake/fake_platform.h"
#include "ui/fake/fake_toolkit.h"
#include "ui/window_queue.h"

namespace ncferry::ui::fake {
namespace {

// Exercises the in-memory toolkit directly, reading what its peers and its modal platform recorded
// instead of going through a scripted person. A form built from one table shows how rows become
// peer state, while the clock tests drive timers and deferred work by advancing time by hand. The
// modal tests queue answers before opening a window, because the opening call returns only once
// the window has ended. The later tests act on a peer or a timer as a backend would, setting text
// with mixed breaks or delivering a late tick.
const ControlRow kControls[] = {
    {.name = "Label1", .kind = ControlKind::Label, .bounds = {8, 8, 10, 13}, .caption = "IP"},
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 24, 120, 21}},
    {.name = "GroupBox1", .kind = ControlKind::GroupBox, .bounds = {0, 50, 300, 2}},
    {.name = "SpeedButton1", .kind = ControlKind::SpeedButton, .bounds = {130, 24, 21, 21}},
    {.name = "Button1", .kind = ControlKind::Button, .bounds = {8, 60, 75, 25},
     .caption = "OK", .font = {.pixelSize = 14, .bold = true}},
    {.name = "Edit2", .kind = ControlKind::Edit, .bounds = {8, 90, 120, 21}, .tabStop = false},
    {.name = "ComboBox1", .kind = ControlKind::ComboBox, .bounds = {8, 120, 120, 21}},
};
const FormLayout kForm{.name = "Form3", .caption = "Devices", .bounds = {0, 0, 300, 150},
                     .font = SongTi(12), .controls = kControls};

TEST(FakeToolkit, TheTableReachesThePeers) {
    FakeToolkit kit;
    Form form(kit, kForm);
    const FakeFormPeer& peer = PeerOf(form);
    EXPECT_EQ(peer.caption, "Devices");
    EXPECT_EQ(peer.font, SongTi(12));
    // The label, the group box and the speed button take no place in the tab order, and Edit2
    // drops out through its tabStop = false. What is left keeps the order of the table.
    const std::vector<Control*> order = {&form.Get<Edit>("Edit1"), &form.Get<Button>("Button1"),
                                         &form.Get<ComboBox>("ComboBox1")};
    EXPECT_EQ(peer.tabOrder, order);
    const auto& button = PeerOf<FakeButtonPeer>(form.Get<Button>("Button1"));
    EXPECT_EQ(button.caption, "OK");
    EXPECT_EQ(button.font, (Font{"宋体", 14, true}));  // the form's face in its own size
    // The label fitted its caption in the form's face: two characters of 6 pixels.
    const auto& label = PeerOf<FakeLabelPeer>(form.Get<Label>("Label1"));
    EXPECT_EQ(label.bounds, (Rect{8, 8, 12, 13}));
    // The group box row is fetched as a Label. It has no caption, yet its width stays the 300 of
    // the table.
    EXPECT_EQ(PeerOf<FakeLabelPeer>(form.Get<Label>("GroupBox1")).bounds.width, 300);
}

TEST(FakeToolkit, TimeIsAVirtualClockThatRunsWorkInItsOrder) {
    FakeToolkit kit;
    std::vector<std::string> order;
    Timer timer(kit);
    timer.SetInterval(10);
    timer.OnTimer = [&] { order.push_back("tick " + std::to_string(kit.Now())); };
    timer.Start();
    kit.Defer([&] { order.push_back("deferred 15"); }, 15);
    kit.Defer([&] { order.push_back("deferred 0"); });
    // The step includes its last moment: with an interval of 10, ticks fall at 10, 20 and 30, and
    // the work due at 15 runs between the first two. Work with no delay runs first although it was
    // queued last.
    kit.Advance(30);
    EXPECT_EQ(order, (std::vector<std::string>{"deferred 0", "tick 10", "deferred 15", "tick 20",
                                               "tick 30"}));
    EXPECT_EQ(kit.Now(), 30);

    // A handler waiting in a loop of ProcessMessages for a timer gets it.
    timer.Stop();
    bool fired = false;
    kit.Defer([&] { fired = true; }, 500);
    // Three turns have to cover a wait of 500, so a turn with nothing due must move the clock on
    // to the waiting work. The bound keeps a failure from looping forever.
    for (int i = 0; i < 3 && !fired; ++i) kit.RealPlatform().ProcessMessages();
    EXPECT_TRUE(fired);
}

TEST(FakeToolkit, ModalWindowsAreRecordedAndAnUnansweredOneGoesAsEsc) {
    struct Case {
        Platform::Buttons buttons;
        int esc;
    };
    // What Esc means depends on the buttons: a box with OK alone still reports OK, since it has no
    // other answer to give.
    const Case cases[] = {{Platform::Buttons::Ok, kModalOk},
                          {Platform::Buttons::OkCancel, kModalCancel},
                          {Platform::Buttons::YesNo, kModalNo}};
    FakeToolkit kit;
    FakePlatform& platform = kit.Modal();
    for (const Case& c : cases) {
        EXPECT_EQ(platform.MessageBox(nullptr, "Delete?", "ncferry", c.buttons), c.esc);
    }
    EXPECT_EQ(platform.Unanswered(), 3u);

    // From here on answers are queued ahead of their windows, one for each, and taken in that
    // order.
    platform.AnswerResult(kModalYes);
    EXPECT_EQ(platform.MessageBox(nullptr, "Delete?", "ncferry", Platform::Buttons::YesNo),
              kModalYes);
    platform.AnswerText("O0002");
    FileDialog dialog{"O0001", "NC|*.nc"};
    EXPECT_TRUE(platform.ExecuteSave(nullptr, dialog));
    EXPECT_EQ(dialog.FileName, "O0002");
    platform.AnswerEscape();
    std::string value = "1";
    // An Esc that was scripted counts as an answer, so Unanswered stays at 3. The call returns
    // false and leaves the caller's value alone.
    EXPECT_FALSE(platform.InputQuery(nullptr, "Line", "Go to", value));
    EXPECT_EQ(value, "1");
    EXPECT_EQ(platform.Unanswered(), 3u);
    EXPECT_EQ(platform.PendingAnswers(), 0u);

    const std::vector<FakeModal>& shown = platform.Shown();
    // Three unanswered boxes and three answered windows make six records, so the answered ones
    // start at index 3.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[3].kind, FakeModal::Kind::Message);
    EXPECT_EQ(shown[3].text, "Delete?");
    EXPECT_EQ(shown[3].caption, "ncferry");
    EXPECT_EQ(shown[3].buttons, Platform::Buttons::YesNo);
    EXPECT_EQ(shown[4].kind, FakeModal::Kind::Save);
    // The record keeps the name the dialog opened with, not the O0002 that the answer put into
    // FileName.
    EXPECT_EQ(shown[4].value, "O0001");
    EXPECT_EQ(shown[4].filter, "NC|*.nc");
    EXPECT_EQ(shown[5].kind, FakeModal::Kind::Input);
    EXPECT_EQ(shown[5].text, "Go to");
}

TEST(FakeToolkit, AModalLoopWaitsForAWorkersWake) {
    FakeToolkit kit;
    WindowQueue queue(kit);
    kit.Modal().Answer([](FakeModal&) {});  // the worker ends it
    std::thread worker([&] {
        // Call hands the function to the window's thread, which runs it from inside the message
        // box's loop. By then the box is open, so Top() has a window to end.
        queue.Call([&] { kit.Modal().End(*kit.Modal().Top(), kModalOk); });
    });
    const int result = kit.Modal().MessageBox(nullptr, "Running", "DNC", Platform::Buttons::Ok);
    // Joining before the message box would deadlock: the worker waits in Call for a loop that only
    // the box turns here.
    worker.join();
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(kit.Modal().Unanswered(), 0u);
}

}  // namespace
}  // namespace ncferry::ui::fake

namespace ncferry::ui::fake {
namespace {

// A backend whose editor keeps the breaks it was given (a Win32 edit holds CR LF) still counts
// each break one unit.
TEST(FakeToolkit, MemoLinesCountEveryKindOfBreakAPeerMayHold) {
    FakeToolkit kit;
    const ControlRow controls[] = {
        {.name = "Memo1", .kind = ControlKind::Memo, .bounds = {0, 0, 200, 100}}};
    Form form(kit, FormLayout{.name = "Form1", .caption = "", .bounds = {}, .controls = controls});
    auto& memo = form.Get<Memo>("Memo1");
    auto& peer = PeerOf<FakeMemoPeer>(memo);
    // Set on the peer itself, past the memo's own SetText, so that CR LF, CR and LF stay side by
    // side in the text.
    peer.text = u"N1\r\nN22\rN333\nN4";
    EXPECT_EQ(memo.TextCrLf(), "N1\r\nN22\r\nN333\r\nN4");
    const std::pair<std::size_t, std::int64_t> caretLines[] = {{2, 1}, {3, 2}, {7, 3}, {12, 4}};
    for (const auto& [caret, line] : caretLines) {
        peer.selStart = caret;
        EXPECT_EQ(memo.CaretLine(), line) << caret;
    }
    memo.SelectLine(3);
    EXPECT_EQ(peer.selStart, 7u);
    EXPECT_EQ(peer.selLength, 4u);
}

TEST(FakeToolkit, ATickThatComesAfterStopRunsNothing) {
    FakeToolkit kit;
    Timer timer(kit);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetSingleShot(true);
    timer.Start();
    // Elapsed is called by hand in place of a backend's tick. The first call uses up the single
    // shot, and the two later ones find the timer stopped, which leaves the count at 1.
    timer.Elapsed();
    timer.Elapsed();  // a single shot's second tick on its way
    timer.SetSingleShot(false);
    timer.Start();
    timer.Stop();
    timer.Elapsed();
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace ncferry::ui::fake
