#include "ui/win32/win32_toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "ui/form.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_platform.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

constexpr wchar_t kMessageClass[] = L"NcferryMessages";

// The toolkit of this thread, for the message filter hook, which has no context of its own.
thread_local Win32Toolkit* tCurrent = nullptr;

bool IsMouse(UINT msg) {
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}
bool IsKey(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

bool IsEscape(const MSG& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return msg.wParam == VK_ESCAPE;
        case WM_CHAR:
            return msg.wParam == 0x1B;
        default:
            return false;
    }
}

// A window a person's input can reach: shown, and neither it nor a window it sits in disabled.
bool Reachable(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return false;
    for (HWND w = hwnd; w; w = GetAncestor(w, GA_PARENT)) {
        if (w == GetDesktopWindow()) break;
        if (!IsWindowEnabled(w)) return false;
        if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
    }
    return true;
}

bool IsPopupClass(const std::wstring& name) {
    return name == L"#32768" || name == L"ComboLBox" || name == TOOLTIPS_CLASSW;
}

Key KeyOf(WPARAM vk) {
    switch (vk) {
        case VK_ESCAPE:
            return Key::Escape;
        case VK_RETURN:
            return Key::Enter;
        case VK_SPACE:
            return Key::Space;
        case VK_TAB:
            return Key::Tab;
        case VK_BACK:
            return Key::Backspace;
        case VK_DELETE:
            return Key::Delete;
        case VK_LEFT:
            return Key::Left;
        case VK_RIGHT:
            return Key::Right;
        case VK_UP:
            return Key::Up;
        case VK_DOWN:
            return Key::Down;
        case VK_HOME:
            return Key::Home;
        case VK_END:
            return Key::End;
        case VK_PRIOR:
            return Key::PageUp;
        case VK_NEXT:
            return Key::PageDown;
        case VK_F1:
            return Key::F1;
        default:
            return Key::Other;
    }
}

// What a key press is to the layer: the key, what it types, the modifiers held.
KeyEvent KeyEventOf(const MSG& msg) {
    KeyEvent key;
    const WPARAM vk = msg.wParam;
    key.key = KeyOf(vk);
    key.ctrl = GetKeyState(VK_CONTROL) < 0;
    key.shift = GetKeyState(VK_SHIFT) < 0;
    key.alt = msg.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    key.autoRepeat = (msg.lParam & (1 << 30)) != 0;
    switch (key.key) {
        case Key::Enter:
            key.text.push_back('\n');
            return key;
        case Key::Space:
            key.text.push_back(' ');
            return key;
        case Key::Tab:
            key.text.push_back('\t');
            return key;
        case Key::Other:
            break;
        default:
            return key;
    }
    if (vk == VK_PACKET) {
        // Text typed as characters: the unit rides in the message's high word.
        const wchar_t unit = static_cast<wchar_t>(HIWORD(msg.lParam));
        if (unit < 0xD800 || unit > 0xDFFF) key.text = Narrow(std::wstring_view(&unit, 1));
        return key;
    }
    if (key.ctrl && vk >= 'A' && vk <= 'Z') {
        // A control letter is its letter, as the handlers look for it.
        key.text = std::string(1, static_cast<char>('a' + (vk - 'A')));
        return key;
    }
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return key;
    wchar_t typed[8] = {};
    const int n = ToUnicode(static_cast<UINT>(vk), (msg.lParam >> 16) & 0xFF, state, typed, 8, 0);
    if (n > 0 && typed[0] >= 0x20)
        key.text = Narrow(std::wstring_view(typed, static_cast<std::size_t>(n)));
    return key;
}

// The characters the keys that edit type, whatever the keyboard's layout.
wchar_t ControlCharacter(WPARAM vk) {
    switch (vk) {
        case VK_BACK:
            return L'\b';
        case VK_TAB:
            return L'\t';
        case VK_RETURN:
            return L'\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_SPACE:
            return L' ';
        default:
            return 0;
    }
}

// Keys the dialogs' manager moves or answers with, rather than typing.
bool DialogKey(WPARAM vk) {
    switch (vk) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_CANCEL:
        case VK_EXECUTE:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct Win32Toolkit::WakeWindow final : WakePeer {
    WakeWindow(Win32Toolkit& kit, std::function<void()> fn) : kit(kit), onWake(std::move(fn)) {}
    ~WakeWindow() override {
        std::lock_guard lock(kit.wakeMutex_);
        kit.wakes_.erase(id);
    }
    void Wake() override {
        // One message for many wakes: the flag is cleared before the function runs.
        if (!woken.exchange(true)) PostMessageW(window, kWakeMessage, 0, static_cast<LPARAM>(id));
    }
    Win32Toolkit& kit;
    const std::function<void()> onWake;
    HWND window = nullptr;
    std::uintptr_t id = 0;
    std::atomic<bool> woken{false};
};

Win32Toolkit::Win32Toolkit() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                      ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = MessageProc;
    cls.hInstance = instance;
    cls.lpszClassName = kMessageClass;
    RegisterClassExW(&cls);  // a second toolkit finds it there already

    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = FormWindow::WindowProc;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // Each form sets the program's own icon (AppIcon) when it is made.
    form.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    form.lpszClassName = FormWindow::ClassName();
    RegisterClassExW(&form);

    WNDCLASSEXW canvas{};
    canvas.cbSize = sizeof canvas;
    canvas.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    canvas.lpfnWndProc = CanvasWindow::WindowProc;
    canvas.hInstance = instance;
    canvas.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    canvas.lpszClassName = CanvasWindow::ClassName();
    RegisterClassExW(&canvas);

    messageWindow_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     instance, nullptr);
    SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    tCurrent = this;
    filterHook_ = SetWindowsHookExW(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
    platform_ = std::make_unique<Win32Platform>(*this);
    Admission().closeModals = [this] { platform_->CloseModals(); };
}

Win32Toolkit::~Win32Toolkit() {
    if (filterHook_) UnhookWindowsHookEx(filterHook_);
    if (tCurrent == this) tCurrent = nullptr;
    for (const auto& [id, fn] : delayed_) KillTimer(messageWindow_, id);
    for (const auto& [id, timer] : timers_) KillTimer(messageWindow_, id);
    if (toolTips_) DestroyWindow(toolTips_);
    for (const HICON icon : icons_) {
        if (icon) DestroyIcon(icon);
    }
    DestroyWindow(messageWindow_);
    for (const auto& [font, handle] : fontList_) DeleteObject(handle);
}

std::unique_ptr<FormPeer> Win32Toolkit::CreateFormPeer(Form& form, bool dialog) {
    return std::make_unique<FormWindow>(*this, form, dialog);
}

std::unique_ptr<ControlPeer> Win32Toolkit::CreatePeer(Control& control) {
    switch (control.Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            return std::make_unique<ButtonWindow>(*this, control);
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return std::make_unique<LabelWindow>(*this, control);
        case ControlKind::Edit:
            return std::make_unique<EditWindow>(*this, control);
        case ControlKind::ComboBox:
            return std::make_unique<ComboWindow>(*this, control);
        case ControlKind::RadioButton:
            return std::make_unique<RadioWindow>(*this, control);
        case ControlKind::ListView:
            return std::make_unique<ListViewWindow>(*this, control);
        case ControlKind::ListBox:
            return std::make_unique<ListBoxWindow>(*this, control);
        case ControlKind::Memo:
            return std::make_unique<MemoWindow>(*this, static_cast<Memo&>(control));
        case ControlKind::ProgressBar:
            return std::make_unique<ProgressWindow>(*this, control);
        case ControlKind::StatusBar:
            return std::make_unique<StatusWindow>(*this, control);
        case ControlKind::ValueList:
            return std::make_unique<ValueListWindow>(*this, control);
        case ControlKind::Canvas:
            return std::make_unique<CanvasWindow>(*this, static_cast<Canvas&>(control));
    }
    return nullptr;
}

std::unique_ptr<PopupMenuPeer> Win32Toolkit::CreateMenuPeer(PopupMenu& menu) {
    return std::make_unique<MenuWindow>(*this, menu);
}

std::unique_ptr<TimerPeer> Win32Toolkit::CreateTimerPeer(Timer& timer) {
    return std::make_unique<TimerWindow>(*this, timer);
}

std::unique_ptr<WakePeer> Win32Toolkit::CreateWake(std::function<void()> onWake) {
    auto wake = std::make_unique<WakeWindow>(*this, std::move(onWake));
    wake->window = messageWindow_;
    std::lock_guard lock(wakeMutex_);
    wake->id = nextWake_++;
    wakes_[wake->id] = wake.get();
    return wake;
}

void Win32Toolkit::Defer(std::function<void()> fn, int ms) {
    if (!fn) return;
    const UINT_PTR id = nextId_++;
    if (ms <= 0) {
        deferred_[id] = std::move(fn);
        PostMessageW(messageWindow_, kDeferMessage, id, 0);
        return;
    }
    delayed_[id] = std::move(fn);
    SetTimer(messageWindow_, id, static_cast<UINT>(ms), nullptr);
}

int Win32Toolkit::Run() {
    quit_ = false;
    while (!quit_) PumpOne(INFINITE);
    return exitCode_;
}

void Win32Toolkit::Quit(int code) {
    exitCode_ = code;
    quit_ = true;
    PostMessageW(messageWindow_, WM_NULL, 0, 0);
}

Platform& Win32Toolkit::RealPlatform() {
    return *platform_;
}

bool Win32Toolkit::PumpOne(DWORD waitMs) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (waitMs == 0) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    }
    if (msg.message == WM_QUIT) {
        Quit(static_cast<int>(msg.wParam));
        return true;
    }
    Deliver(msg);
    return true;
}

void Win32Toolkit::PumpPending() {
    // As the framework's ProcessMessages: until nothing is pending, but never for ever.
    for (int i = 0; i < 10000 && PumpOne(0); ++i) {
    }
}

void Win32Toolkit::Deliver(MSG& msg) {
    if (IsMouse(msg.message) || IsKey(msg.message)) {
        if (!Admits(msg, false)) return;
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && PreviewKey(msg)) {
            return;
        }
    }
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // The system's dialogs (boxes, file dialogs) have their keys from the dialogs' manager.
    const HWND dialog =
        root && !FormWindow::From(root) && ClassName(root) == L"#32770" ? root : nullptr;
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (dialog && (!keyDown || DialogKey(msg.wParam))) {
        if (!IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
        return;
    }
    if (!keyDown) {
        DispatchMessageW(&msg);
        return;
    }
    // A key's characters are translated here and handed on at once, not posted behind what
    // is queued: the characters follow their key, before anything the key brought about.
    DispatchMessageW(&msg);
    wchar_t typed[8] = {};
    int n = 0;
    if (msg.wParam == VK_PACKET) {
        typed[0] = static_cast<wchar_t>(HIWORD(msg.lParam));
        n = 1;
    } else if (const wchar_t c = ControlCharacter(msg.wParam)) {
        typed[0] = c;
        n = 1;
    } else {
        BYTE state[256] = {};
        if (GetKeyboardState(state)) {
            n = ToUnicode(static_cast<UINT>(msg.wParam), (msg.lParam >> 16) & 0xFF, state, typed, 8,
                          0);
        }
    }
    for (int i = 0; i < n && IsWindow(msg.hwnd); ++i) {
        MSG ch = msg;
        ch.message = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ch.wParam = typed[i];
        if (!dialog || !IsDialogMessageW(dialog, &ch)) DispatchMessageW(&ch);
    }
}

bool Win32Toolkit::Admits(const MSG& msg, bool inMenu) {
    const bool escape = IsEscape(msg);
    // No window takes input a person could not give it: hidden, disabled, or under a modal
    // window (which disables the others).
    if (!inMenu && msg.hwnd && !Reachable(msg.hwnd)) return false;
    const InputTarget target = TargetOf(msg.hwnd, inMenu);
    if (!Admission().Admits(target, escape)) return false;
    if (HeldAnswer(msg, target) || SecondClick(msg, target)) return false;
    if (escape && msg.message == WM_KEYDOWN &&
        (target == InputTarget::MainWindow || target == InputTarget::OtherForm)) {
        // A question's Esc is its own; this one may stop what runs.
        escapeSeen_ = true;
    }
    return true;
}

bool Win32Toolkit::HeldAnswer(const MSG& msg, InputTarget target) {
    if (msg.message != WM_KEYDOWN || (msg.lParam & (1 << 30)) == 0) return false;
    if (target != InputTarget::ModalWindow && target != InputTarget::PopupOfModal) return false;
    // A repeat: the key was down already. Only a fresh press answers a question.
    return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE || msg.wParam == VK_SPACE;
}

bool Win32Toolkit::SecondClick(const MSG& msg, InputTarget target) {
    const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                       msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK ||
                       msg.message == WM_MBUTTONDOWN || msg.message == WM_MBUTTONDBLCLK;
    const bool release =
        msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP || msg.message == WM_MBUTTONUP;
    if (release) {
        if (!swallowing_) return false;
        if ((msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) swallowing_ = false;
        return true;
    }
    if (!press) return false;
    // Where the press is on the screen, from the point the message itself carries.
    POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.hwnd) ClientToScreen(msg.hwnd, &at);
    const DWORD interval = GetDoubleClickTime();
    // A release that never came (it went elsewhere) leaves no click after it eaten.
    if (swallowing_ && msg.time - modalPressTime_ <= 2 * interval) return true;
    swallowing_ = false;
    if (target == InputTarget::ModalWindow || target == InputTarget::PopupOfModal) {
        modalPressed_ = true;
        modalPressTime_ = msg.time;
        modalPressAt_ = at;
        return false;
    }
    if (!modalPressed_) return false;
    modalPressed_ = false;
    swallowing_ = msg.time - modalPressTime_ <= interval &&
                  std::abs(at.x - modalPressAt_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                  std::abs(at.y - modalPressAt_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    return swallowing_;
}

InputTarget Win32Toolkit::TargetOf(HWND hwnd, bool inMenu) const {
    const bool modal = platform_->ModalOpen();
    if (inMenu) return modal ? InputTarget::PopupOfModal : InputTarget::Popup;
    const HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (FormWindow* form = FormWindow::From(root)) {
        if (form->Owner().Modal()) return InputTarget::ModalWindow;
        if (&form->Owner() == MainForm()) return InputTarget::MainWindow;
        return InputTarget::OtherForm;
    }
    if (root && IsPopupClass(ClassName(root))) {
        return modal ? InputTarget::PopupOfModal : InputTarget::Popup;
    }
    // The system's boxes and dialogs are open only as modal windows.
    return modal ? InputTarget::ModalWindow : InputTarget::OtherForm;
}

bool Win32Toolkit::PreviewKey(const MSG& msg) {
    FormWindow* window = FormOf(msg.hwnd);
    if (!window) return false;
    const KeyEvent key = KeyEventOf(msg);
    if (window->Owner().PersonKey(key)) return true;
    // The handler may have ended the form.
    if (std::find(forms_.begin(), forms_.end(), window) == forms_.end()) return true;
    if (key.ctrl || key.alt) return false;
    // What the dialogs' manager does with the keys the form left: Tab walks the tab stops,
    // Enter presses the button that has the focus.
    if (key.key == Key::Tab) {
        window->Tab(key.shift);
        return true;
    }
    if (key.key == Key::Enter) {
        ControlWindow* focused = ControlWindow::From(GetFocus());
        if (focused && focused->Owner().Kind() == ControlKind::Button) {
            static_cast<Button&>(focused->Owner()).PersonClicked();
            return true;
        }
    }
    return false;
}

FormWindow* Win32Toolkit::FormOf(HWND hwnd) const {
    if (!hwnd) return nullptr;
    return FormWindow::From(GetAncestor(hwnd, GA_ROOT));
}

void Win32Toolkit::Unregister(FormWindow* form) {
    std::erase(forms_, form);
}

HFONT Win32Toolkit::FontFor(const Font& font) {
    for (const auto& [f, handle] : fontList_) {
        if (f == font) return handle;
    }
    LOGFONTW face{};
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        face = metrics.lfMessageFont;
    } else {
        face.lfCharSet = DEFAULT_CHARSET;
        wcscpy(face.lfFaceName, L"MS Shell Dlg");
    }
    if (font.face == "宋体" || font.face == "SimSun") {
        wcscpy(face.lfFaceName, L"SimSun");
        face.lfCharSet = GB2312_CHARSET;
    }
    if (font.pixelSize > 0) {
        face.lfHeight = -font.pixelSize;
        face.lfWidth = 0;
    }
    face.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    face.lfItalic = FALSE;
    const HFONT handle = CreateFontIndirectW(&face);
    fontList_.emplace_back(font, handle);
    return handle;
}

HWND Win32Toolkit::ToolTips() {
    if (toolTips_) return toolTips_;
    toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 600);
    return toolTips_;
}

HICON Win32Toolkit::AppIcon(bool large) {
    HICON& icon = icons_[large ? 1 : 0];
    if (!icon) {
        const HIMAGELIST images = MakeListImages(large ? 32 : 16);
        icon = ImageList_GetIcon(images, kDeviceImage, ILD_NORMAL);
        ImageList_Destroy(images);
    }
    return icon;
}

UINT_PTR Win32Toolkit::StartTimer(TimerWindow* timer, int ms) {
    const UINT_PTR id = nextId_++;
    timers_[id] = timer;
    SetTimer(messageWindow_, id, static_cast<UINT>(std::max(ms, 1)), nullptr);
    return id;
}

void Win32Toolkit::StopTimer(UINT_PTR id) {
    if (timers_.erase(id)) KillTimer(messageWindow_, id);
}

void Win32Toolkit::OnTimer(UINT_PTR id) {
    if (const auto it = delayed_.find(id); it != delayed_.end()) {
        KillTimer(messageWindow_, id);
        std::function<void()> fn = std::move(it->second);
        delayed_.erase(it);
        fn();
        return;
    }
    if (const auto it = timers_.find(id); it != timers_.end()) {
        it->second->Fire();
        return;
    }
    KillTimer(messageWindow_, id);  // one whose owner went
}

void Win32Toolkit::RunDeferred(UINT_PTR id) {
    const auto it = deferred_.find(id);
    if (it == deferred_.end()) return;
    std::function<void()> fn = std::move(it->second);
    deferred_.erase(it);
    fn();
}

void Win32Toolkit::Woken(std::uintptr_t id) {
    WakeWindow* wake = nullptr;
    {
        std::lock_guard lock(wakeMutex_);
        const auto it = wakes_.find(id);
        if (it == wakes_.end()) return;
        wake = it->second;
        wake->woken.store(false);
    }
    wake->onWake();
}

void Win32Toolkit::HandlerFailed() noexcept {
    std::string text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    try {
        if (Win32Toolkit* kit = tCurrent) kit->RealPlatform().ErrorBox(kit->MainForm(), text);
    } catch (...) {
    }
}

LRESULT CALLBACK Win32Toolkit::MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* kit = reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!kit) return DefWindowProcW(hwnd, msg, wp, lp);
    return Guarded([&]() -> LRESULT { return kit->Message(hwnd, msg, wp, lp); });
}

LRESULT Win32Toolkit::Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Win32Toolkit* kit = this;
    switch (msg) {
        case kDeferMessage:
            kit->RunDeferred(wp);
            return 0;
        case kWakeMessage:
            kit->Woken(static_cast<std::uintptr_t>(lp));
            return 0;
        case kModalMessage:
            kit->platform_->Announce();
            return 0;
        case kMarkMessage:
            kit->marks_ = std::max<std::uint64_t>(kit->marks_, static_cast<std::uint64_t>(lp));
            return 0;
        case WM_TIMER:
            kit->OnTimer(wp);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK Win32Toolkit::FilterHook(int code, WPARAM wp, LPARAM lp) {
    // The system's own modal loops (message boxes, file dialogs, menus) ask this hook about
    // each message: a person's input there passes the same admission as in our pump.
    Win32Toolkit* kit = tCurrent;
    if (code >= 0 && kit) {
        auto* msg = reinterpret_cast<MSG*>(lp);
        if (IsMouse(msg->message) || IsKey(msg->message)) {
            const bool inMenu = code == MSGF_MENU;
            if (!kit->Admits(*msg, inMenu)) return TRUE;
            if (!inMenu && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
                // A Yes/No box has no Cancel for its Esc: No is what Esc means there.
                if (OpenModal* top = kit->platform_->Top();
                    top && top->window && top->kind == OpenModal::Kind::Message &&
                    top->buttons == Platform::Buttons::YesNo &&
                    GetAncestor(msg->hwnd, GA_ROOT) == top->window) {
                    PostMessageW(top->window, WM_COMMAND, IDNO, 0);
                    return TRUE;
                }
            }
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace ncferry::ui::win32
