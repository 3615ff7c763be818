// The window tests on the in-memory backend: no display, a virtual clock, the scripted modal
// windows answered by a person whose input passes the same admission as on the real ones.
#include <gtest/gtest.h>

#include "app/app_support.h"
#include "ui/fake/fake_backend.h"
#include "ui/fake/fake_peers.h"

namespace ncferry::app::testing {

namespace {

ui::fake::FakeToolkit& FakeKit() {
    return static_cast<ui::fake::FakeToolkit&>(Kit());
}

}  // namespace

ui::contract::BackendFactory ProgramBackend() {
    return ui::fake::testing::FakeBackend();
}

void AwaitInput(ui::Form& form) {
    // Shown, active and painted once: the window system's work after a show is done.
    EXPECT_TRUE(Who().PumpUntil([&form] {
        const ui::fake::FakeFormPeer& peer = ui::fake::PeerOf(form);
        return peer.visible && peer.paints > 0 && FakeKit().ActiveForm() == &form;
    })) << form.Name();
}

bool ModalOpen() {
    return FakeKit().Modal().Top() != nullptr;
}

void WatchBar(ui::ProgressBar& bar, std::function<void(std::int64_t value)> changed) {
    ui::fake::PeerOf<ui::fake::FakeProgressBarPeer>(bar).changed = std::move(changed);
}

void WatchMemo(ui::Memo& memo, std::function<void()> changed) {
    ui::fake::PeerOf<ui::fake::FakeMemoPeer>(memo).changed = std::move(changed);
}

bool OnScreen(const ui::Control& control) {
    // The fake's peers show exactly what they were told.
    return control.Visible() && ui::fake::PeerOf(control.Owner()).visible;
}

bool OnScreen(const ui::Form& form) {
    return ui::fake::PeerOf(form).visible;
}

void DragFrame(ui::Form& form, int width, int height) {
    ui::fake::FakeFormPeer& peer = ui::fake::PeerOf(form);
    peer.SetBounds({peer.bounds.left, peer.bounds.top, width, height});
}

bool ShowsRed(const ui::StatusBar& bar, int panel) {
    const auto& panels = ui::fake::PeerOf<ui::fake::FakeStatusBarPeer>(bar).panels;
    return panel >= 0 && panel < static_cast<int>(panels.size()) &&
           panels[static_cast<std::size_t>(panel)].alarm &&
           !panels[static_cast<std::size_t>(panel)].text.empty();
}

bool UndoKept(const ui::Memo& memo) {
    return ui::fake::PeerOf<ui::fake::FakeMemoPeer>(memo).undo;
}

}  // namespace ncferry::app::testing
