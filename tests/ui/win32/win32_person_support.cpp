/*
 * Plays a person's mouse and keyboard to the Win32 toolkit by posting window messages and pumping
 * until they are handled. The mouse paths find the window under a point, the key paths the one
 * with the focus, and both end in Settle, which waits for a mark queued behind the input. Message
 * boxes, forms and menus can open during that pumping, so they are answered from callbacks:
 * ModalOpened takes the next queued answer, and MenuOpened and MenuSelected steer a menu by keys.
 * An answer must therefore be queued before the input that opens its window.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_person.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

// Lets the timer callback, which is handed no pointer of ours, tell whether a person still exists
// on this thread.
thread_local Win32Person* tPerson = nullptr;

// Each coordinate is cut to 16 bits, so a negative one survives: -5 travels as 0xFFFB and reads
// back as -5 when taken as signed.
LPARAM At(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

POINT ToPoint(Point p) {
    return {static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
}

POINT Centre(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right / 2, r.bottom / 2};
}

// The system strips no ampersand from a caption it returns, so "&Open" is compared as "Open". A
// doubled one, shown as a literal ampersand, is removed as well.
std::wstring WithoutAccelerator(std::wstring text) {
    std::erase(text, L'&');
    return text;
}

struct Find {
    std::wstring windowClass;
    std::wstring text;  // empty: any
    HWND found = nullptr;
};

// Returning TRUE goes on to the next window and FALSE ends the search, so the first visible,
// enabled match wins. Class names are compared without case, as Windows treats them.
BOOL CALLBACK FindChild(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<Find*>(lp);
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
    if (_wcsicmp(ClassName(hwnd).c_str(), find->windowClass.c_str()) != 0) return TRUE;
    if (!find->text.empty() && WithoutAccelerator(WindowText(hwnd)) != find->text) return TRUE;
    find->found = hwnd;
    return FALSE;
}

// EnumChildWindows also visits children of children, so a control nested in a panel is found. The
// result is null when nothing matches.
HWND Child(HWND parent, const std::wstring& windowClass, const std::wstring& text = {}) {
    Find find{windowClass, text};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// 0 means the key has no virtual key here; PostKeys then goes by the event's text.
UINT VirtualKey(ui::Key key) {
    switch (key) {
        case Key::Escape:
            return VK_ESCAPE;
        case Key::Enter:
            return VK_RETURN;
        case Key::Space:
            return VK_SPACE;
        case Key::Tab:
            return VK_TAB;
        case Key::Backspace:
            return VK_BACK;
        case Key::Delete:
            return VK_DELETE;
        case Key::Left:
            return VK_LEFT;
        case Key::Right:
            return VK_RIGHT;
        case Key::Up:
            return VK_UP;
        case Key::Down:
            return VK_DOWN;
        case Key::Home:
            return VK_HOME;
        case Key::End:
            return VK_END;
        case Key::PageUp:
            return VK_PRIOR;
        case Key::PageDown:
            return VK_NEXT;
        case Key::F1:
            return VK_F1;
        default:
            return 0;
    }
}

// The modifiers held while a key goes in, as the thread's key state shows them.
class Held {
  public:
    // Posted key messages do not change the thread's key state, so a handler asking whether Ctrl
    // is down would see it up. The object must live until the posted keys have been handled, not
    // just until they are queued.
    Held(bool ctrl, bool shift, bool alt) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), state);
        // The high bit marks a key as down. Bits are added and not cleared, so a modifier that was
        // already down stays down.
        const auto set = [&](int vk, bool down) {
            if (down) state[vk] |= 0x80;
        };
        set(VK_CONTROL, ctrl);
        set(VK_LCONTROL, ctrl);
        set(VK_SHIFT, shift);
        set(VK_LSHIFT, shift);
        set(VK_MENU, alt);
        set(VK_LMENU, alt);
        SetKeyboardState(state);
    }
    // Puts the whole table back, so nested objects must end in reverse order, as scopes make them
    // do.
    ~Held() { SetKeyboardState(saved_); }

  private:
    BYTE saved_[256] = {};
};

// Counts characters rather than bytes: an accented letter of two bytes is one, so PostKeys types
// it instead of pasting it.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += DecodeUtf8(text, i).bytes) ++count;
    return count;
}

void PutOnClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // The format needs a terminating null, so "ab" takes three units, 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        // Once the call succeeds the system owns the memory; freeing it is our task just when it
        // fails.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
}

void CALLBACK MenuWatch(HWND, UINT, UINT_PTR, DWORD) {
    // A menu that takes none of the keys (the input is held) is closed with Esc, which it takes.
    if (tPerson) PostMessageW(GetActiveWindow(), WM_KEYDOWN, VK_ESCAPE, 1);
}

}  // namespace

Win32Person::Win32Person(Win32Toolkit& kit) : kit_(kit), platform_(kit.Modal()) {
    kit_.SetObserver(this);
    tPerson = this;
}

// Calls the toolkit, which must therefore outlive the person.
Win32Person::~Win32Person() {
    kit_.SetObserver(nullptr);
    // A person made later on this thread may have taken the pointer over; it is then left alone.
    if (tPerson == this) tPerson = nullptr;
}

// Queues and returns before a handler runs, so a release can be queued behind a press whose
// handler opens a modal loop.
void Win32Person::Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    PostMessageW(hwnd, msg, wp, lp);
}

void Win32Person::Settle() {
    // The mark comes behind the input, and before what the input's handlers queued.
    const std::uint64_t mark = nextMark_++;
    // Settle can nest, when an answer to a modal window sends input of its own. The inner pumping
    // then also handles the outer mark, and the outer wait, which tests for "at least", ends on
    // return.
    PostMessageW(kit_.MessageWindow(), Win32Toolkit::kMarkMessage, 0, static_cast<LPARAM>(mark));
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (kit_.MarksSeen() < mark && GetTickCount64() < deadline) kit_.PumpOne(50);
}

// Walks from the root window down to the deepest child under the point, so a window lying over the
// given one gets the input, as with a real mouse. The two outputs are set just when the result is
// true.
bool Win32Person::HitTest(HWND hwnd, POINT client, HWND& target, POINT& at) {
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    if (!root || !IsWindowVisible(root)) return false;
    POINT screen = client;
    // The point is kept in screen coordinates because every level of the walk has its own client
    // origin.
    ClientToScreen(hwnd, &screen);
    HWND w = root;
    for (;;) {
        POINT p = screen;
        ScreenToClient(w, &p);
        const HWND child = ChildWindowFromPointEx(
            w, p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        // The call returns the window itself when no child is hit and null when the point lies
        // outside it. Both end the walk with the current window as target.
        if (!child || child == w) break;
        w = child;
    }
    target = w;
    at = screen;
    ScreenToClient(w, &at);
    return true;
}

void Win32Person::Press(HWND hwnd, POINT client, UINT down, UINT up, WPARAM buttons, bool twice) {
    HWND target = nullptr;
    POINT at{};
    if (!HitTest(hwnd, client, target, at)) return;
    // A disabled window takes no press; the system does not even deliver one under a modal
    // window (disabled too).
    if (!IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
    Post(target, down, buttons, At(at));
    Post(target, up, 0, At(at));
    // The system reports the second press of a pair as a double-click message in place of a down
    // message, so the order posted is down, up, double, up.
    if (twice) {
        const UINT dbl = down == WM_LBUTTONDOWN   ? WM_LBUTTONDBLCLK
                         : down == WM_RBUTTONDOWN ? WM_RBUTTONDBLCLK
                                                  : down;
        Post(target, dbl, buttons, At(at));
        Post(target, up, 0, At(at));
    }
    Settle();
}

void Win32Person::ClickWindow(HWND hwnd) {
    Press(hwnd, Centre(hwnd), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false);
}

void Win32Person::Click(Control& control) {
    Press(HwndOf(control), Centre(HwndOf(control)), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON,
          false);
}

// The point is in the control's client coordinates.
void Win32Person::ClickAt(Control& control, Point at) {
    Press(HwndOf(control), ToPoint(at), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false);
}

void Win32Person::DoubleClickAt(Control& control, Point at) {
    Press(HwndOf(control), ToPoint(at), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true);
}

void Win32Person::RightClickAt(Control& control, Point at) {
    Press(HwndOf(control), ToPoint(at), WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, false);
}

// Does nothing when no menu is open or pending. Otherwise it pumps until the menus are gone or 20
// seconds have passed, while the two menu callbacks do the choosing.
void Win32Person::ChooseMenuItem(const std::string& caption) {
    if (kit_.PendingMenus() == 0 && !kit_.OpenMenu()) return;
    // The menu's loop runs from here; its items are chosen with the keys, from inside it.
    choice_ = caption;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while ((kit_.PendingMenus() > 0 || kit_.OpenMenu()) && GetTickCount64() < deadline)
        kit_.PumpOne(50);
    // With no choice set, a menu opened later is closed by Esc in MenuOpened.
    choice_.reset();
    if (menuWatch_) KillTimer(nullptr, menuWatch_);
    menuWatch_ = 0;
    Settle();
}

// Looks up the wanted item's position and posts the first key; MenuSelected carries on from there.
void Win32Person::MenuOpened(HMENU menu) {
    // With no window given, the system picks the timer's id, which must be kept to kill it. The
    // timer repeats every 2 seconds until ChooseMenuItem does so.
    menuWatch_ = SetTimer(nullptr, 0, 2000, MenuWatch);
    const HWND keys = GetActiveWindow();
    menuTarget_ = -1;
    menuSteps_ = 0;
    if (choice_) {
        const std::wstring wanted = Wide(*choice_);
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            // Skipped items still count in the position. A failed lookup returns all bits set and
            // is skipped too.
            if (state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
            wchar_t text[256] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            if (WithoutAccelerator(text) == wanted) {
                menuTarget_ = i;
                break;
            }
        }
    }
    // A person who finds nothing to choose closes the menu.
    Post(keys, WM_KEYDOWN, menuTarget_ >= 0 ? VK_DOWN : VK_ESCAPE, 1);
}

// Every report of a selection posts the next key, which brings the next report. With the target at
// position 2 and the first Down landing on 0, two more Downs follow, then Enter.
void Win32Person::MenuSelected(HMENU menu, int index) {
    if (menuTarget_ < 0) return;
    const HWND keys = GetActiveWindow();
    if (index == menuTarget_) {
        // Cleared before Enter goes out, so later reports post nothing.
        menuTarget_ = -1;
        Post(keys, WM_KEYDOWN, VK_RETURN, 1);
        return;
    }
    // Stops a walk that does not reach its item: a menu of 5 items allows 12 wrong selections, and
    // the 13th sends Esc.
    if (++menuSteps_ > 2 * GetMenuItemCount(menu) + 2) {
        menuTarget_ = -1;
        Post(keys, WM_KEYDOWN, VK_ESCAPE, 1);
        return;
    }
    Post(keys, WM_KEYDOWN, VK_DOWN, 1);
}

// The result may be null, when this thread has neither focus nor an active window; PostKeys then
// drops the key.
HWND Win32Person::KeyTarget() const {
    if (const HWND focus = GetFocus()) return focus;
    if (const OpenModal* top = platform_.Top(); top && top->window) return top->window;
    return GetActiveWindow();
}

void Win32Person::PostKeys(HWND target, const KeyEvent& key) {
    if (!target) return;
    // Stays in scope through the final Settle, since handlers read the modifiers when the messages
    // are dispatched.
    const Held held(key.ctrl, key.shift, key.alt);
    const UINT down = key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = key.alt ? WM_SYSKEYUP : WM_KEYUP;
    // A key held down repeats its press, with the key already down.
    const LPARAM repeat = key.autoRepeat ? LPARAM{1} << 30 : 0;
    const auto press = [&](UINT vk) {
        // The low word is the repeat count, the scan code starts at bit 16, bit 30 says the key
        // was down before and bit 31 that it is being released. Esc, scan code 1, gives 0x00010001
        // down and 0xC0010001 up.
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
        Post(target, down, vk, scan | repeat | 1);
        Post(target, up, vk, scan | static_cast<LPARAM>(0xC0000001));
    };
    if (const UINT vk = VirtualKey(key.key)) {
        press(vk);
    } else if (key.ctrl && key.text.size() == 1 &&
               std::isalpha(static_cast<unsigned char>(key.text[0]))) {
        // A letter's virtual key is its capital's ASCII code, so "c" is sent as 0x43.
        press(static_cast<UINT>(std::toupper(static_cast<unsigned char>(key.text[0]))));
    } else if (CodePoints(key.text) > 1) {
        // A whole text at once is a paste: the text on the clipboard, then Ctrl+V.
        PutOnClipboard(Wide(key.text));
        // Adds Ctrl on top of the modifiers already held. The Settle inside this block lets the
        // paste be handled before Ctrl goes up again.
        const Held ctrl(true, key.shift, key.alt);
        press('V');
        Settle();
    } else {
        // Characters come as the keyboard's packets, one a UTF-16 unit, as typed text does.
        for (const wchar_t unit : Wide(key.text)) {
            // The unit takes the scan code's place: "A" (0x41) gives 0x00410001. A character
            // outside the basic plane is two units and so two packets.
            Post(target, down, VK_PACKET, static_cast<LPARAM>(unit) << 16 | 1);
            Post(target, up, VK_PACKET, static_cast<LPARAM>(unit) << 16 | 0xC0000001);
        }
    }
    Settle();
}

void Win32Person::Type(Control& control, const std::string& text) {
    Focus(control);
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        KeyEvent key;
        key.text = text.substr(i, cp.bytes);
        key.key = key.text == "\n" || key.text == "\r" ? Key::Enter
                  : key.text == "\t"                   ? Key::Tab
                                                       : Key::Other;
        // The target is looked up for each character, so when a Tab or a handler moves the focus,
        // the rest of the text follows it.
        PostKeys(KeyTarget(), key);
        i += cp.bytes;
    }
}

void Win32Person::Focus(Control& control) {
    // The keyboard goes to the control as a person's Tab would bring it there: what the
    // control shows selected stays selected, as a click would not leave it.
    const HWND hwnd = HwndOf(control);
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && IsWindowEnabled(root) &&
        !control.Focused()) {
        ::SetFocus(hwnd);
    }
}

// If the control cannot take the focus, the key goes to whatever KeyTarget finds instead.
void Win32Person::Key(Control& control, const KeyEvent& key) {
    Focus(control);
    PostKeys(KeyTarget(), key);
}

void Win32Person::PressKey(const KeyEvent& key) {
    PostKeys(KeyTarget(), key);
}

void Win32Person::ClickValue(ValueList& list, int row) {
    RECT cell{};
    cell.top = 1;  // the value's column
    // The message reads its request from the rectangle it fills: top holds the column and left the
    // kind of bounds wanted. Both must be set before the call and are overwritten by the result.
    cell.left = LVIR_BOUNDS;
    if (!SendMessageW(HwndOf(list), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(&cell))) {
        return;
    }
    Press(HwndOf(list), {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2},
          WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false);
}

void Win32Person::ChooseItem(ComboBox& box, int index) {
    const HWND hwnd = HwndOf(box);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(hwnd, &info)) return;
    // The arrow drops the list; a press on the item chooses it.
    const POINT arrow{(info.rcButton.left + info.rcButton.right) / 2,
                      (info.rcButton.top + info.rcButton.bottom) / 2};
    Press(hwnd, arrow, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, false);
    // Press has settled by now, so a list still hidden means that the click did not drop it.
    if (!IsWindowVisible(info.hwndList)) return;
    RECT item{};
    RECT shown{};
    GetClientRect(info.hwndList, &shown);
    // An item below the dropped part is scrolled to first, as with the list's scroll bar.
    if (SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != LB_ERR &&
        (item.top < shown.top || item.bottom > shown.bottom)) {
        SendMessageW(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    }
    // Read again because scrolling moves the item. An index outside the list fails here, and Esc
    // closes the list without a choice.
    if (SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
        Post(info.hwndList, WM_KEYDOWN, VK_ESCAPE, 1);
        Settle();
        return;
    }
    const POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    Post(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, At(at));
    Post(info.hwndList, WM_LBUTTONUP, 0, At(at));
    Settle();
}

void Win32Person::CloseBox(Form& form) {
    const HWND hwnd = HwndOf(form);
    // The close box of a window under a modal one takes no click.
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return;
    Post(hwnd, WM_CLOSE, 0, 0);
    Settle();
}

void Win32Person::Escape() {
    PostKeys(KeyTarget(), KeyEvent{.key = Key::Escape});
}

void Win32Person::Wheel(Control& control, Point at, double steps) {
    HWND target = nullptr;
    POINT client{};
    if (!HitTest(HwndOf(control), ToPoint(at), target, client)) return;
    // A wheel message carries screen coordinates, unlike the button messages, so the point found
    // is converted back.
    POINT screen = client;
    ClientToScreen(target, &screen);
    // The distance is signed and sits in the high word: -1.5 steps are -180, sent as 0xFF4C. It
    // must fit in 16 bits, about 273 steps either way.
    const auto delta = static_cast<short>(steps * WHEEL_DELTA);
    Post(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), At(screen));
    Settle();
}

void Win32Person::Drag(Control& control, Point from, Point to) {
    HWND target = nullptr;
    POINT start{};
    if (!HitTest(HwndOf(control), ToPoint(from), target, start)) return;
    if (!IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
    // The window pressed keeps the mouse (captured) until the release.
    POINT end = ToPoint(to);
    // The end is given in the control's coordinates, but the window pressed may be a child with
    // another origin, so it goes through the screen to that window's.
    ClientToScreen(HwndOf(control), &end);
    ScreenToClient(target, &end);
    const POINT middle{(start.x + end.x) / 2, (start.y + end.y) / 2};
    Post(target, WM_LBUTTONDOWN, MK_LBUTTON, At(start));
    Post(target, WM_MOUSEMOVE, MK_LBUTTON, At(middle));
    Post(target, WM_MOUSEMOVE, MK_LBUTTON, At(end));
    Post(target, WM_LBUTTONUP, 0, At(end));
    Settle();
}

// Answers are used in the order queued, one for each modal window that opens.
void Win32Person::Expect(Answer answer) {
    answers_.push_back(std::move(answer));
}

void Win32Person::ModalOpened(OpenModal& modal) {
    testing::ModalSeen seen;
    seen.title = modal.caption;
    if (modal.kind == OpenModal::Kind::Message || modal.kind == OpenModal::Kind::Error)
        seen.text = modal.text;
    seen.form = modal.inputBox ? nullptr : modal.form;
    seen_.push_back(seen);
    if (answers_.empty()) {
        // No answer for it: the test fails, and the window goes as its Esc would send it.
        ++unanswered_;
        // Each stronger step runs if the form is still visible, so a form that refuses to close is
        // hidden in the end and cannot keep the test waiting.
        platform_.Escape(modal);
        if (modal.form && modal.form->Visible()) modal.form->PersonClose();
        if (modal.form && modal.form->Visible()) modal.form->Hide();
        return;
    }
    Answer answer = std::move(answers_.front());
    // Removed before it is called, because the answer may open another modal window, which comes
    // back here for the next one.
    answers_.pop_front();
    answer(*this, seen_.back());
}

// Looks in the topmost modal window alone. A form's button must match the caption exactly, while a
// system box's button is compared without its ampersand.
void Win32Person::ClickButton(const std::string& caption) {
    OpenModal* top = platform_.Top();
    if (!top) return;
    if (top->form) {
        for (const auto& control : top->form->Controls()) {
            auto* button = dynamic_cast<Button*>(control.get());
            if (button && button->Caption() == caption && button->Visible()) {
                Click(*button);
                return;
            }
        }
        return;
    }
    if (const HWND button = Child(top->window, L"Button", Wide(caption))) ClickWindow(button);
}

// An empty text types nothing, so Enter accepts the proposed text as it stands.
void Win32Person::TypeInto(HWND edit, const std::string& text) {
    ClickWindow(edit);
    // As a person marks the proposed text before typing over it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        PostKeys(edit, KeyEvent{.key = Key::Other, .text = text.substr(i, cp.bytes)});
        i += cp.bytes;
    }
    PostKeys(edit, KeyEvent{.key = Key::Enter});
}

void Win32Person::TypeAndEnter(const std::string& text) {
    OpenModal* top = platform_.Top();
    if (!top) return;
    if (top->form) {
        // The first edit in the form's order that is visible and enabled takes the text.
        for (const auto& control : top->form->Controls()) {
            if (control->Kind() == ControlKind::Edit && control->Visible() && control->Enabled()) {
                TypeInto(HwndOf(*control), text);
                return;
            }
        }
        return;
    }
    if (top->kind == OpenModal::Kind::Message || top->kind == OpenModal::Kind::Error) return;
    if (const HWND edit = Child(top->window, L"Edit")) TypeInto(edit, text);
}

void Win32Person::ChooseFile(const std::string& path) {
    const OpenModal* top = platform_.Top();
    // Keeps a path from being typed into some other box that happens to be on top.
    if (!top || (top->kind != OpenModal::Kind::Open && top->kind != OpenModal::Kind::Save)) return;
    TypeAndEnter(path);
}

bool Win32Person::PumpUntil(const std::function<bool()>& done, int ms) {
    // A negative time counts as 0; converted unclamped, it would become a huge unsigned wait.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(ms, 0));
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return done();
        // The wait is cut to the time left: 120 ms allows at most 50, 50 and then 20. The check
        // above keeps the subtraction from wrapping.
        kit_.PumpOne(static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)));
    }
    return true;
}

}  // namespace ncferry::ui::win32
