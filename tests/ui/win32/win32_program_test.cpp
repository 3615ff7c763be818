// The window program itself on the Win32 backend: ncferry-gui.exe started as a person starts
// it, in a scratch folder whose IpAddr.dat points device 1 at the Linux simulator, driven by
// the messages a person's clicks make, listing the simulator's root and reading a file into
// the memo (its question answered in the system's own box) over UDP and over the
// serial line (the window opens COM3 at the start, here the port Wine maps to the simulator's
// pseudo-terminal); once more with a person's input from the system's input queue, where the
// first press on the box answers it.
// The test script starts the simulator and says where it is (NCFERRY_SIM_UDP_PORT,
// NCFERRY_SIM_COM, NCFERRY_SIM_ROOT) and where it traces each request with its link
// (NCFERRY_SIM_TRACE).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/win32/win32.h"
#include "ui/win32/win32_input.h"
#include "ui/win32/win32_shots.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {
namespace {

namespace fs = std::filesystem;

// Until `done` holds, looked at every few milliseconds; false when it never did. This thread's
// messages are handled meanwhile: the other program's windows send some to every thread's
// windows (activation), and wait for the answer.
bool Await(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

struct Windows {
    DWORD process;
    std::wstring windowClass;
    std::wstring text;  // empty: any
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM lp) {
    auto* w = reinterpret_cast<Windows*>(lp);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == w->process && IsWindowVisible(hwnd) && ClassName(hwnd) == w->windowClass &&
        (w->text.empty() || WindowText(hwnd) == w->text)) {
        w->found.push_back(hwnd);
    }
    return TRUE;
}

std::vector<HWND> TopLevel(DWORD process, const std::wstring& windowClass) {
    Windows w{process, windowClass, {}, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&w));
    return w.found;
}

std::vector<HWND> Children(HWND parent, DWORD process, const std::wstring& windowClass,
                           const std::wstring& text = {}) {
    Windows w{process, windowClass, text, {}};
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&w));
    return w.found;
}

// A person's click at the middle of a window of the other program.
void Click(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// A list view's first column, read through memory of the program that owns it.
std::vector<std::wstring> Names(HANDLE process, HWND list) {
    std::vector<std::wstring> names;
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    constexpr std::size_t kText = 256;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kText * 2, MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return names;
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        item.cchTextMax = kText;
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(remote));
        wchar_t text[kText] = {};
        ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - 2, nullptr);
        names.emplace_back(text);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return names;
}

// A control's text as it holds it: asked of it (GetWindowText of another program's window
// gives only what the system keeps of it).
std::wstring TextOf(HWND hwnd) {
    const auto length = static_cast<std::size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto got = static_cast<std::size_t>(
        SendMessageW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(got, length));
    return text;
}

// A list view's row rectangle, through memory of the program that owns it.
RECT RowRect(HANDLE process, HWND list, int row) {
    RECT r{};
    auto* remote = static_cast<RECT*>(
        VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return r;
    r.left = LVIR_BOUNDS;
    WriteProcessMemory(process, remote, &r, sizeof r, nullptr);
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return r;
}

// The row of the list whose name holds `name`, or -1.
int RowNamed(HANDLE process, HWND list, const std::wstring& name) {
    const std::vector<std::wstring> names = Names(process, list);
    int row = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find(name) != std::wstring::npos) row = static_cast<int>(i);
    }
    return row;
}

// The form's multi-line edit, the memo.
HWND MemoOf(HWND form, DWORD process) {
    HWND memo = nullptr;
    for (const HWND edit : Children(form, process, L"Edit")) {
        if (GetWindowLongW(edit, GWL_STYLE) & ES_MULTILINE) memo = edit;
    }
    return memo;
}

TEST(Win32Program, TheWindowListsTheSimulatorsRootOverUdpAndTheSerialLine) {
#ifndef NCFERRY_NCFERRY_GUI_PATH
    GTEST_SKIP() << "no window program in this build";
#else
    const char* port = std::getenv("NCFERRY_SIM_UDP_PORT");
    const char* root = std::getenv("NCFERRY_SIM_ROOT");
    const char* trace = std::getenv("NCFERRY_SIM_TRACE");
    const char* com = std::getenv("NCFERRY_SIM_COM");
    if (!port || !root || !trace || !com) GTEST_SKIP() << "no simulator started for this run";
    // Requests the simulator had over a link.
    const auto requests = [trace](const std::string& link) {
        std::ifstream in(trace);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(link) != std::string::npos;
        return n;
    };
    std::vector<std::wstring> expected;
    for (const auto& entry : fs::directory_iterator(root))
        expected.push_back(entry.path().filename().wstring());
    ASSERT_FALSE(expected.empty());

    const fs::path scratch = fs::path(NCFERRY_BINARY_DIR) / "tmp" / "win32-program";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    {
        // 101 entries of 40 bytes: entry 0 starts with the stored link mode (1, Net); entry 1
        // is device 1's address.
        std::string table(4040, '\0');
        table[0] = 1;
        table.replace(40, 9, "127.0.0.1");
        std::ofstream(scratch / "IpAddr.dat", std::ios::binary) << table;
    }
    std::wstring command = L"\"" + fs::path(NCFERRY_NCFERRY_GUI_PATH).make_preferred().wstring() +
                           L"\" --nc-port " + Wide(port) + L" --com 3=" + Wide(com);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               scratch.wstring().c_str(), &startup, &program));
    const DWORD pid = program.dwProcessId;

    HWND form = nullptr;
    ASSERT_TRUE(Await([&] {
        const std::vector<HWND> forms = TopLevel(pid, L"NcferryForm");
        form = forms.empty() ? nullptr : forms.front();
        return form != nullptr;
    }));
    // A box about the serial port it could not open at the start may stand over it.
    Await([&] {
        for (const HWND box : TopLevel(pid, L"#32770")) {
            for (const HWND ok : Children(box, pid, L"Button")) Click(ok);
        }
        return TopLevel(pid, L"#32770").empty() && IsWindowEnabled(form);
    });
    const std::vector<HWND> roots = Children(form, pid, L"Button", L"ReadNCDeviceDir");
    ASSERT_EQ(roots.size(), 1u);
    HWND files = nullptr;
    int widest = 0;
    for (const HWND list : Children(form, pid, WC_LISTVIEWW)) {
        RECT r{};
        GetWindowRect(list, &r);
        if (r.right - r.left > widest) {
            widest = r.right - r.left;
            files = list;
        }
    }
    ASSERT_NE(files, nullptr);

    const auto listed = [&] {
        const std::vector<std::wstring> names = Names(program.hProcess, files);
        for (const std::wstring& name : expected) {
            bool found = false;
            for (const std::wstring& shown : names)
                found = found || shown.find(name) != std::wstring::npos;
            if (!found) return false;
        }
        return true;
    };
    struct Case {
        const char* link;
        const wchar_t* radio;
    };
    const Case cases[] = {{"udp", L"Net"}, {"serial", L"Com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::vector<HWND> radio = Children(form, pid, L"Button", c.radio);
        ASSERT_EQ(radio.size(), 1u);
        Click(radio.front());
        const int before = requests(c.link);
        Click(roots.front());
        // Listed over this link: the simulator was asked over it, and the rows show.
        EXPECT_TRUE(Await([&] { return requests(c.link) > before && listed(); }));

        // A double click on the file asks whether to read it; OK reads it into the memo.
        const int row = RowNamed(program.hProcess, files, L"A.NC");
        ASSERT_GE(row, 0);
        const RECT r = RowRect(program.hProcess, files, row);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(files, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(files, WM_LBUTTONUP, 0, at);
        PostMessageW(files, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(files, WM_LBUTTONUP, 0, at);
        HWND ok = nullptr;
        ASSERT_TRUE(Await([&] {
            for (const HWND box : TopLevel(pid, L"#32770")) {
                for (const HWND button : Children(box, pid, L"Button")) {
                    if (WindowText(button) == L"OK") ok = button;
                }
            }
            return ok != nullptr;
        }));
        const int beforeRead = requests(c.link);
        Click(ok);
        const HWND memo = MemoOf(form, pid);
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(Await([&] {
            return requests(c.link) > beforeRead &&
                   TextOf(memo).find(L"O1234\r\nG0 X0 Y0\r\nM30") != std::wstring::npos;
        })) << Narrow(TextOf(memo));
        SaveShot(Shoot(form), std::string("program-") + c.link + ".bmp");
    }

    {
        // A person's own input, through the system's input queue as the mouse and keyboard
        // give it: a double click on the file, then the question's Esc, then its OK, each a
        // single press that answers the box the other program shows.
        SCOPED_TRACE("real input");
        const int row = RowNamed(program.hProcess, files, L"A.NC");
        ASSERT_GE(row, 0);
        const RECT r = RowRect(program.hProcess, files, row);
        POINT at{r.left + 20, (r.top + r.bottom) / 2};
        ClientToScreen(files, &at);
        const HWND memo = MemoOf(form, pid);
        ASSERT_NE(memo, nullptr);
        const auto box = [&] {
            const std::vector<HWND> boxes = TopLevel(pid, L"#32770");
            return boxes.empty() ? nullptr : boxes.front();
        };
        const int before = requests("serial");
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Esc" : "OK");
            // The Esc before read nothing.
            EXPECT_EQ(requests("serial"), before);
            SystemClick(at, true);
            HWND ok = nullptr;
            ASSERT_TRUE(Await([&] {
                const HWND shown = box();
                ok = shown ? FindWindowExW(shown, nullptr, L"Button", L"OK") : nullptr;
                return ok != nullptr && IsWindowVisible(ok);
            }));
            if (escape) {
                SystemKey(VK_ESCAPE);
            } else {
                RECT button{};
                GetWindowRect(ok, &button);
                SystemClick({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
            }
            // Gone at the first press, and the window's answer follows it.
            EXPECT_TRUE(Await([&] { return box() == nullptr && IsWindowEnabled(form); }));
            if (!escape) {
                EXPECT_TRUE(Await([&] {
                    return requests("serial") > before &&
                           TextOf(memo).find(L"O1234\r\nG0 X0 Y0\r\nM30") != std::wstring::npos;
                })) << Narrow(TextOf(memo));
            }
        }
    }

    // The close box: the program ends with its window.
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(program.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(program.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    fs::remove_all(scratch);
#endif
}

}  // namespace
}  // namespace ncferry::ui::win32
