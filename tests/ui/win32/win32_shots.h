// Pictures of the backend's windows as the screen shows them: read back for checks, and kept
// as BMP files in the build folder for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/win32/win32.h"

namespace ncferry::ui::win32 {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top down
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Pixels in a rectangle close to a colour.
    int Count(const RECT& area, std::uint32_t rgb, int tolerance = 60) const;
};

// The window (with its frame for a top-level one) as it shows now.
Picture Shoot(HWND hwnd);
// Writes it as a 24-bit BMP; the folder is the shots folder the test script gives, else
// the build folder's tmp.
std::string SaveShot(const Picture& picture, const std::string& name);

}  // namespace ncferry::ui::win32
