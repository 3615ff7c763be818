/*
 * Builds a click or key press as one array of INPUT records for a single SendInput call, so no
 * other input comes between its events.
 */
#include <vector>

#include "ui/win32/win32_input.h"

namespace ncferry::ui::win32 {

void SystemClick(POINT screen, bool twice) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const auto input = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Absolute coordinates span 0 to 65535 across the primary screen: at width 1920, x = 1919
        // gives 65535.
        in.mi.dx = MulDiv(screen.x, 65535, width - 1);
        in.mi.dy = MulDiv(screen.y, 65535, height - 1);
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        return in;
    };
    // Button records lack the move flag, so this first record alone places the cursor.
    std::vector<INPUT> inputs{input(MOUSEEVENTF_MOVE)};
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        inputs.push_back(input(MOUSEEVENTF_LEFTDOWN));
        inputs.push_back(input(MOUSEEVENTF_LEFTUP));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void SystemKey(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    // Without this flag the key would stay down.
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

}  // namespace ncferry::ui::win32
