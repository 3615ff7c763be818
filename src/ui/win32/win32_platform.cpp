/*
 * Runs the program's modal windows and keeps track of them while a blocking Windows call is in
 * progress. A message box or file dialog describes itself in an OpenModal on its caller's stack,
 * disables the program's visible forms, registers through Opened, blocks in the native call, then
 * unregisters through Closed and enables the same forms again. Opened posts a message, so that
 * Announce can find the native window and tell the observer while the call is still blocked. The
 * open_ list, topmost last, also serves Escape and CloseModals, and EscapePressed, which leaves a
 * held key to an open modal window.
 */
#include "ui/win32/win32_platform.h"

#include <algorithm>

#include "ui/controls.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_toolkit.h"

namespace ncferry::ui::win32 {

namespace {

// The caption a box without one shows: the program's name, as the framework's title is.
std::wstring ProgramTitle() {
    // Zeroed, so that a failed GetModuleFileNameW leaves an empty title.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    // The folder goes first, so that a dot in a folder's name is not taken for the extension's:
    // C:\v1.2\tool.exe becomes tool.exe, then tool.
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind(L'.'); dot != std::wstring::npos) name.erase(dot);
    return name;
}

struct FindBox {
    const std::vector<OpenModal*>* open;
    HWND found = nullptr;
};

// Returns TRUE to go on to the next window and FALSE to stop at the first match. #32770 is the
// window class of the system's dialog boxes; those already assigned to an open modal are passed
// over, so that a box opened above another is matched to its own window.
BOOL CALLBACK FindBoxProc(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<FindBox*>(lp);
    if (!IsWindowVisible(hwnd) || ClassName(hwnd) != L"#32770") return TRUE;
    for (const OpenModal* modal : *find->open) {
        if (modal->window == hwnd) return TRUE;
    }
    find->found = hwnd;
    return FALSE;
}

// InputQuery fetches these by name, so a name changed here must change there too. The edit and the
// Cancel button both end at x = 332 (8 + 324 and 257 + 75), which leaves a margin of 8 in the
// form's width of 340.
constexpr ControlRow kInputControls[] = {
    {.name = "Prompt", .kind = ControlKind::Label, .bounds = {8, 12, 320, 13}},
    {.name = "Value", .kind = ControlKind::Edit, .bounds = {8, 30, 324, 21}},
    {.name = "OK", .kind = ControlKind::Button, .bounds = {176, 64, 75, 25}, .caption = "OK"},
    {.name = "Cancel",
     .kind = ControlKind::Button,
     .bounds = {257, 64, 75, 25},
     .caption = "Cancel"},
};

}  // namespace

// The NULs are pushed as characters, since appending the literal L"\0" would add nothing.
// "Mill|*.nc" becomes Mill, NUL, *.nc, NUL, NUL.
std::wstring NativeFilter(const std::string& filter) {
    std::wstring out;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        out += Wide(entry.text);
        out.push_back(L'\0');
        out += Wide(entry.patterns);
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// May return null when the thread has no active window either; InputQuery then centres on the work
// area.
HWND Win32Platform::OwnerOf(Form* parent) const {
    if (parent) return HwndOf(*parent);
    if (Form* main = kit_.MainForm(); main && main->Visible()) return HwndOf(*main);
    return GetActiveWindow();
}

// Returns just the windows this call disabled. With one modal open above another, the inner run
// therefore does not enable forms that the outer one still needs disabled.
std::vector<HWND> Win32Platform::DisableOthers(HWND modal) {
    std::vector<HWND> disabled;
    for (FormWindow* form : kit_.Forms()) {
        const HWND hwnd = form->Hwnd();
        if (hwnd == modal || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
        EnableWindow(hwnd, FALSE);
        disabled.push_back(hwnd);
    }
    return disabled;
}

void Win32Platform::EnableAgain(const std::vector<HWND>& windows) {
    for (const HWND hwnd : windows) {
        // A form may have been destroyed while the modal loop ran.
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    }
}

void Win32Platform::Opened(OpenModal& modal) {
    // Only the pointer is kept, so Closed must run before the caller's OpenModal goes out of
    // scope.
    open_.push_back(&modal);
    // Posted and not called directly: the native window does not exist yet, and its own loop will
    // dispatch the message.
    PostMessageW(kit_.MessageWindow(), Win32Toolkit::kModalMessage, 0, 0);
}

void Win32Platform::Closed(OpenModal& modal) {
    std::erase(open_, &modal);
}

void Win32Platform::Announce() {
    // Takes the unannounced entries oldest first and searches the list afresh each round, because
    // the observer's code may open or close modals meanwhile. An entry that already has its window
    // skips the search.
    for (;;) {
        const auto it = std::find_if(open_.begin(), open_.end(),
                                     [](const OpenModal* m) { return !m->announced; });
        if (it == open_.end()) return;
        OpenModal& modal = **it;
        if (!modal.window) {
            FindBox find{&open_};
            EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, reinterpret_cast<LPARAM>(&find));
            // Failed looks 1 to 999 post another message; the 1000th does not, so a box that never
            // shows cannot keep the queue busy for good.
            if (!find.found) {
                // Not shown yet: looked for again once its loop has run on.
                if (++modal.looks < 1000) {
                    PostMessageW(kit_.MessageWindow(), Win32Toolkit::kModalMessage, 0, 0);
                }
                return;
            }
            modal.window = find.found;
        }
        // Set before the observer is called, so that an Announce reached from inside that call
        // does not report the same window twice.
        modal.announced = true;
        if (LoopObserver* observer = kit_.Observer()) observer->ModalOpened(modal);
    }
}

int Win32Platform::MessageBox(Form* parent, const std::string& text, const std::string& caption,
                              Buttons buttons) {
    OpenModal modal;
    modal.kind = OpenModal::Kind::Message;
    modal.caption = caption;
    modal.text = text;
    modal.buttons = buttons;
    // Yes/No keeps No for Enter: the default is what keeps the program's course.
    const UINT type = buttons == Buttons::Ok         ? MB_OK
                      : buttons == Buttons::OkCancel ? MB_OKCANCEL
                                                     : MB_YESNO | MB_DEFBUTTON2;
    const HWND owner = OwnerOf(parent);
    const std::vector<HWND> disabled = DisableOthers(nullptr);
    Opened(modal);
    const int answer = MessageBoxW(owner, Wide(text).c_str(),
                                   caption.empty() ? ProgramTitle().c_str() : Wide(caption).c_str(),
                                   type | MB_SETFOREGROUND);
    Closed(modal);
    EnableAgain(disabled);
    switch (answer) {
        case IDOK:
            return kModalOk;
        case IDYES:
            return kModalYes;
        case IDNO:
            return kModalNo;
        default:
            // Reached on Cancel and when the box could not be shown (answer 0): the result is the
            // button set's own way out, No for Yes/No and Cancel for OK/Cancel.
            return buttons == Buttons::YesNo ? kModalNo
                   : buttons == Buttons::Ok  ? kModalOk
                                             : kModalCancel;
    }
}

void Win32Platform::ErrorBox(Form* parent, const std::string& text) {
    OpenModal modal;
    modal.kind = OpenModal::Kind::Error;
    modal.text = text;
    const HWND owner = OwnerOf(parent);
    const std::vector<HWND> disabled = DisableOthers(nullptr);
    Opened(modal);
    MessageBoxW(owner, Wide(text).c_str(), ProgramTitle().c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    Closed(modal);
    EnableAgain(disabled);
}

bool Win32Platform::FileDialogRun(Form* parent, FileDialog& dialog, bool save) {
    OpenModal modal;
    modal.kind = save ? OpenModal::Kind::Save : OpenModal::Kind::Open;
    const std::wstring filter = NativeFilter(dialog.Filter);
    std::wstring proposed = Wide(dialog.FileName);
    std::replace(proposed.begin(), proposed.end(), L'/', L'\\');
    std::wstring buffer(32768, L'\0');
    // The second round runs only if the dialog rejected the proposed name, and starts with an
    // empty one. The buffer is cleared each time, and the copy stops one short of its end to keep
    // the closing NUL.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        // A name the dialog refuses to start with is dropped: the person types one.
        if (attempt == 0)
            std::copy_n(proposed.begin(), std::min(proposed.size(), buffer.size() - 1),
                        buffer.begin());
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = OwnerOf(parent);
        ofn.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
        const std::vector<HWND> disabled = DisableOthers(nullptr);
        // A second attempt is a new native window, so it has to be found and announced again.
        modal.announced = false;
        modal.window = nullptr;
        Opened(modal);
        const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        Closed(modal);
        EnableAgain(disabled);
        if (ok) {
            dialog.FileName = Narrow(buffer.c_str());
            return true;
        }
        // A cancelled dialog reports 0 here and ends the run with dialog.FileName untouched.
        if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
    }
    return false;
}

bool Win32Platform::ExecuteOpen(Form* parent, FileDialog& dialog) {
    return FileDialogRun(parent, dialog, false);
}

bool Win32Platform::ExecuteSave(Form* parent, FileDialog& dialog) {
    return FileDialogRun(parent, dialog, true);
}

bool Win32Platform::InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                               std::string& value) {
    // A small dialog of our own, centred on its owner.
    RECT area{};
    const HWND owner = OwnerOf(parent);
    if (!owner || !GetWindowRect(owner, &area)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    const int width = 340;
    const int height = 98;
    // Centring halves the sum of the edges less the size: an owner from x = 100 to 900 gives (1000
    // - 340) / 2 = 330.
    const FormLayout layout{.name = "InputQuery",
                        .caption = caption,
                        .bounds = {(area.left + area.right - width) / 2,
                                   (area.top + area.bottom - height) / 2, width, height},
                        .dialog = true,
                        .controls = kInputControls};
    Form box(kit_, layout);
    box.Get<Label>("Prompt").SetCaption(prompt);
    auto& edit = box.Get<Edit>("Value");
    edit.SetText(value);
    edit.SelectAll();
    auto& ok = box.Get<Button>("OK");
    auto& cancel = box.Get<Button>("Cancel");
    ok.SetModalResult(kModalOk);
    cancel.SetModalResult(kModalCancel);
    ok.SetDefault(true);
    box.SetCancelButton(&cancel);
    // Saved and put back, so that an input box opened during another's run restores the outer one,
    // and inputBox_ does not keep pointing at a local form.
    Form* const before = inputBox_;
    inputBox_ = &box;
    const int result = box.ShowModal();
    inputBox_ = before;
    if (result != kModalOk) return false;
    value = edit.Text();
    return true;
}

int Win32Platform::ShowModal(Form& form) {
    return form.ShowModal();
}

bool Win32Platform::EscapePressed() {
    // A transfer asks once a block, thousands of times a second: the queue is looked at every
    // few milliseconds, which sees a person's key all the same.
    const ULONGLONG now = GetTickCount64();
    if (now - lastLook_ >= 5) {
        // Stored before pumping: a dispatched message may itself ask for Esc, and that call should
        // not pump again at once.
        lastLook_ = now;
        kit_.PumpPending();
    }
    // The high bit means the key is down at this moment. Read after the pump, so that a modal
    // opened or closed by it is taken into account.
    const bool down = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 && !ModalOpen();
    // TakeEscape stands first so that it runs even while the key is down; in the other order ||
    // would skip it.
    return kit_.TakeEscape() || down;
}

void Win32Platform::ForgetEscape() {
    kit_.ForgetEscape();
    GetAsyncKeyState(VK_ESCAPE);
}

void Win32Platform::ProcessMessages() {
    kit_.PumpPending();
}

void Win32Platform::Escape(OpenModal& modal) {
    // Marks the window as already asked, which is how CloseModals knows not to ask it again.
    modal.escaped = true;
    if (modal.form) {
        modal.form->PersonKey(KeyEvent{.key = Key::Escape});
        return;
    }
    if (!modal.window) {
        FindBox find{&open_};
        EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, reinterpret_cast<LPARAM>(&find));
        modal.window = find.found;
    }
    if (!modal.window) return;
    int id = IDCANCEL;
    if (modal.kind == OpenModal::Kind::Error) id = IDOK;
    // The id must belong to a button the box has: a Yes/No box has no Cancel, so No is sent, and a
    // box with a single button gets OK.
    if (modal.kind == OpenModal::Kind::Message) {
        id = modal.buttons == Buttons::Ok      ? IDOK
             : modal.buttons == Buttons::YesNo ? IDNO
                                               : IDCANCEL;
    }
    // The command a click on that button would send, posted so that the box handles it in its own
    // loop after this call has returned.
    PostMessageW(modal.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// Works from the top down, because a lower modal's call cannot return before the ones nested
// inside it. With A open below B, the first pass escapes B; a later pass escapes A if B has gone,
// or stops if B is still on top.
void Win32Platform::CloseModals() {
    InputAdmission& admission = kit_.Admission();
    OpenModal* top = Top();
    if (!admission.Held() || !admission.CloseRequested() || !top || top->escaped) return;
    Escape(*top);
    // The next one once this one's loop has ended; one that stays open is left to the person.
    kit_.Defer([this] { CloseModals(); }, 10);
}

}  // namespace ncferry::ui::win32
