/*
 * Copies a window's pixels through GDI into a plain top-down array, which can then be searched for
 * a colour or written out as a bitmap file. Shoot fills the Picture, and Count and SaveShot only
 * read it, so one shot can serve several checks and still be saved. They share no state beyond
 * that Picture.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/win32/win32_shots.h"

namespace ncferry::ui::win32 {

// Clips the area to the picture first, so a rectangle partly or wholly outside is harmless; right
// and bottom are exclusive. Red, green and blue must each lie within the tolerance: at 60, a
// channel of 0x3C matches 0x00 but 0x3D does not.
int Picture::Count(const RECT& area, std::uint32_t rgb, int tolerance) const {
    int count = 0;
    const auto within = [tolerance](int a, int b) {
        return a - b <= tolerance && b - a <= tolerance;
    };
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, height); ++y) {
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, width); ++x) {
            const std::uint32_t p = At(x, y);
            if (within(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(rgb >> 16 & 0xFF)) &&
                within(static_cast<int>(p >> 8 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF)) &&
                within(static_cast<int>(p & 0xFF), static_cast<int>(rgb & 0xFF))) {
                ++count;
            }
        }
    }
    return count;
}

Picture Shoot(HWND hwnd) {
    RECT r{};
    const bool topLevel = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0;
    if (topLevel) {
        GetWindowRect(hwnd, &r);
    } else {
        GetClientRect(hwnd, &r);
    }
    Picture picture;
    // An empty client area still yields a 1 by 1 picture, since a DIB section cannot have a zero
    // side.
    picture.width = std::max<int>(r.right - r.left, 1);
    picture.height = std::max<int>(r.bottom - r.top, 1);
    UpdateWindow(hwnd);
    // What the screen shows there: the window and every child as painted.
    const HDC source = topLevel ? GetWindowDC(hwnd) : GetDC(hwnd);
    const HDC dc = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the rows run top down, the order At() indexes.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
    // GDI may batch drawing calls, so the copy must be finished before the bits are read directly.
    GdiFlush();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * 4);
    // The fourth byte of a 32-bit BI_RGB pixel carries no colour; clearing it lets pixels compare
    // equal to 0x00RRGGBB values.
    for (std::uint32_t& p : picture.pixels) p &= 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hwnd, source);
    return picture;
}

std::string SaveShot(const Picture& picture, const std::string& name) {
    const char* folder = std::getenv("NCFERRY_SHOTS");
    const std::string path =
        std::string(folder && *folder ? folder : NCFERRY_BINARY_DIR "/tmp") + "/" + name;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const int rowBytes = (picture.width * 3 + 3) & ~3;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * picture.height);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty path tells the caller that the file could not be opened, for instance because the
    // folder does not exist.
    if (!file) return {};
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + imageBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = picture.height;  // bottom up, as the format has it
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageBytes;
    std::fwrite(&header, sizeof header, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
    // The last row goes first, to match the positive biHeight.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8 & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p >> 16 & 0xFF);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
    return path;
}

}  // namespace ncferry::ui::win32
