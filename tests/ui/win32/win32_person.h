// A person at the Win32 backend's windows. Input is what a person's hands make the system
// post: button presses and releases at a point of the window under it, key presses with the
// characters they type, the close box's WM_CLOSE. It is posted to the windows and taken
// from the queue by the backend's pump (or a modal loop of the system's), so the same input
// admission decides as for a person's real input. Answers to modal windows run from inside
// their loops, when the backend says the window shows.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/person.h"
#include "ui/win32/win32_platform.h"
#include "ui/win32/win32_toolkit.h"

namespace ncferry::ui::win32 {

class Win32Person final : public testing::Person, public LoopObserver {
  public:
    explicit Win32Person(Win32Toolkit& kit);
    ~Win32Person() override;

    void Click(Control& control) override;
    void ClickAt(Control& control, Point at) override;
    void DoubleClickAt(Control& control, Point at) override;
    void RightClickAt(Control& control, Point at) override;
    void ChooseMenuItem(const std::string& caption) override;
    void Type(Control& control, const std::string& text) override;
    void Key(Control& control, const KeyEvent& key) override;
    void PressKey(const KeyEvent& key) override;
    void ClickValue(ValueList& list, int row) override;
    void ChooseItem(ComboBox& box, int index) override;
    void CloseBox(Form& form) override;
    void Escape() override;
    void Wheel(Control& control, Point at, double steps) override;
    void Drag(Control& control, Point from, Point to) override;

    void Expect(Answer answer) override;
    void ClickButton(const std::string& caption) override;
    void TypeAndEnter(const std::string& text) override;
    void ChooseFile(const std::string& path) override;
    const std::vector<testing::ModalSeen>& Seen() const override { return seen_; }
    bool AllAnswered() const override { return answers_.empty() && unanswered_ == 0; }
    bool PumpUntil(const std::function<bool()>& done, int ms = 30000) override;

    void ModalOpened(OpenModal& modal) override;
    void MenuOpened(HMENU menu) override;
    void MenuSelected(HMENU menu, int index) override;

    // Until the input given so far has been handled, and what it queued in turn.
    void Settle();

  private:
    // The window a press at a point of a window lands in, as the system finds it (shown,
    // enabled, topmost), and the point in that window's client area.
    static bool HitTest(HWND hwnd, POINT client, HWND& target, POINT& at);
    void Press(HWND hwnd, POINT client, UINT down, UINT up, WPARAM buttons, bool twice);
    void ClickWindow(HWND hwnd);
    void Focus(Control& control);
    void PostKeys(HWND target, const KeyEvent& key);
    void TypeInto(HWND edit, const std::string& text);
    HWND KeyTarget() const;
    void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    Win32Toolkit& kit_;
    Win32Platform& platform_;
    std::deque<Answer> answers_;
    std::size_t unanswered_ = 0;
    std::vector<testing::ModalSeen> seen_;
    std::uint64_t nextMark_ = 1;
    std::optional<std::string> choice_;
    int menuTarget_ = -1;
    int menuSteps_ = 0;
    UINT_PTR menuWatch_ = 0;
};

}  // namespace ncferry::ui::win32
