// The Win32 backend: native windows for the forms, common controls (version 6) for their
// controls, a message pump that asks the input admission before a person's input reaches a
// window, and the loop's deferred work, timers and wake-ups on a message-only window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/toolkit.h"
#include "ui/types.h"
#include "ui/win32/win32.h"

namespace ncferry::ui::win32 {

class FormWindow;
class TimerWindow;
class Win32Platform;
struct OpenModal;

// What a test's person hears of the modal loops and menus the program enters, each from
// inside the loop concerned, so that its answer is input that loop takes.
class LoopObserver {
  public:
    virtual ~LoopObserver() = default;
    virtual void ModalOpened(OpenModal& modal) = 0;
    virtual void MenuOpened(HMENU menu) = 0;
    // The item (by index) the open menu highlights now; -1 for none.
    virtual void MenuSelected(HMENU menu, int index) = 0;
};

class Win32Toolkit final : public Toolkit {
  public:
    // One per thread, made on the window's thread.
    Win32Toolkit();
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    std::unique_ptr<FormPeer> CreateFormPeer(Form& form, bool dialog) override;
    std::unique_ptr<ControlPeer> CreatePeer(Control& control) override;
    std::unique_ptr<PopupMenuPeer> CreateMenuPeer(PopupMenu& menu) override;
    std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) override;
    std::unique_ptr<WakePeer> CreateWake(std::function<void()> onWake) override;
    void Defer(std::function<void()> fn, int ms = 0) override;
    int Run() override;
    void Quit(int code) override;
    Platform& RealPlatform() override;
    Win32Platform& Modal() { return *platform_; }

    // One message through the admission to its window; false when none came within `waitMs`.
    bool PumpOne(DWORD waitMs);
    // What is pending now (bounded, so work that defers itself again cannot hold it).
    void PumpPending();

    // Where input to a window goes; in a menu's loop it goes to the menu.
    InputTarget TargetOf(HWND hwnd, bool inMenu) const;
    // An Esc a person pressed to a window that is no question's, since the last call.
    bool TakeEscape() { return std::exchange(escapeSeen_, false); }
    void ForgetEscape() { escapeSeen_ = false; }

    // The form a window belongs to (its top-level window), or null.
    FormWindow* FormOf(HWND hwnd) const;
    const std::vector<FormWindow*>& Forms() const { return forms_; }
    void Register(FormWindow* form) { forms_.push_back(form); }
    void Unregister(FormWindow* form);

    HWND MessageWindow() const { return messageWindow_; }
    // A font for a face of the layouts: "宋体" is SimSun, any other design face the system's
    // own UI face, at the pixel size asked for. Kept for the toolkit's life.
    HFONT FontFor(const Font& font);
    // The one tooltip window every control's tip is a tool of.
    HWND ToolTips();
    HBRUSH FaceBrush() const { return GetSysColorBrush(COLOR_BTNFACE); }
    // The program's icon, drawn in code as its other pictures are; every form shows it.
    HICON AppIcon(bool large);

    // For the peers: timers on the message window; menus opened from the loop.
    UINT_PTR StartTimer(TimerWindow* timer, int ms);
    void StopTimer(UINT_PTR id);
    void MenuRequested() { ++pendingMenus_; }
    void MenuRunning(HMENU menu) {
        --pendingMenus_;
        openMenu_ = menu;
    }
    void MenuEnded() { openMenu_ = nullptr; }
    int PendingMenus() const { return pendingMenus_; }
    HMENU OpenMenu() const { return openMenu_; }

    // An error that escaped a handler: it goes no further than the window procedure (no
    // exception crosses the system's frames); it is shown and the window goes on, as the
    // window framework always did with them.
    static void HandlerFailed() noexcept;
    // Runs a window procedure's work under that rule.
    template <typename F>
    static LRESULT Guarded(F&& work) noexcept {
        try {
            return work();
        } catch (...) {
            HandlerFailed();
            return 0;
        }
    }

    // Tests' person hears the loops through this.
    void SetObserver(LoopObserver* observer) { observer_ = observer; }
    LoopObserver* Observer() const { return observer_; }

    // Private messages of the backend.
    static constexpr UINT kDeferMessage = WM_APP + 1;
    static constexpr UINT kWakeMessage = WM_APP + 2;
    static constexpr UINT kModalMessage = WM_APP + 3;
    static constexpr UINT kMarkMessage = WM_APP + 4;
    // A mark the person posts behind its input: the input has been handled when it arrives.
    std::uint64_t MarksSeen() const { return marks_; }

    struct WakeWindow;

  private:
    static LRESULT CALLBACK MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK FilterHook(int code, WPARAM wp, LPARAM lp);
    void Deliver(MSG& msg);
    // A person's input: admitted or not, before any window sees it.
    bool Admits(const MSG& msg, bool inMenu);
    // Keys the form sees first, and what the dialogs' manager would do with the rest.
    bool PreviewKey(const MSG& msg);
    // The second click of a double click whose first answered a modal window lands on what
    // was under it: taken by no one. A key held down before a question came answers none.
    bool SecondClick(const MSG& msg, InputTarget target);
    static bool HeldAnswer(const MSG& msg, InputTarget target);
    void OnTimer(UINT_PTR id);
    void RunDeferred(UINT_PTR id);
    void Woken(std::uintptr_t id);

    std::unique_ptr<Win32Platform> platform_;
    HWND messageWindow_ = nullptr;
    HHOOK filterHook_ = nullptr;
    HWND toolTips_ = nullptr;
    HICON icons_[2] = {nullptr, nullptr};
    std::vector<FormWindow*> forms_;
    std::vector<std::pair<Font, HFONT>> fontList_;

    UINT_PTR nextId_ = 1;
    std::map<UINT_PTR, std::function<void()>> deferred_;
    std::map<UINT_PTR, std::function<void()>> delayed_;
    std::map<UINT_PTR, TimerWindow*> timers_;

    std::mutex wakeMutex_;
    std::map<std::uintptr_t, WakeWindow*> wakes_;
    std::uintptr_t nextWake_ = 1;

    bool quit_ = false;
    int exitCode_ = 0;
    bool escapeSeen_ = false;
    bool modalPressed_ = false;
    DWORD modalPressTime_ = 0;
    POINT modalPressAt_{};
    bool swallowing_ = false;
    int pendingMenus_ = 0;
    HMENU openMenu_ = nullptr;
    std::uint64_t marks_ = 0;
    LoopObserver* observer_ = nullptr;

    friend struct WakeWindow;
};

}  // namespace ncferry::ui::win32
