// The small value types the window layer speaks in: places, colours, faces, glyphs, keys and
// the modal results. No toolkit type crosses the layer; each backend maps these to its own.
#pragma once

#include <cstdint>
#include <string>

namespace ncferry::ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// In pixels of the form's client area (of the control's own area for a canvas).
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }    // one past the last column
    int Bottom() const { return top + height; }  // one past the last row
    bool Contains(Point p) const {
        return p.x >= left && p.y >= top && p.x < Right() && p.y < Bottom();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;  // 0: no colour (the control's own, or no pen)
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kNoColor{0, 0, 0, 0};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kGreenText{0, 128, 0};
inline constexpr Color kBlueText{0, 0, 255};
inline constexpr Color kAlarmRed{255, 0, 0};

// A face by its design name ("宋体", "MS Sans Serif"); each backend maps the name to a face the
// machine has. A pixel size of 0 is the form's own font.
struct Font {
    std::string face{};  // {}: designated initializers may leave it out under -Wextra
    int pixelSize = 0;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

inline Font SongTi(int pixelSize, bool bold = false) {
    return Font{"宋体", pixelSize, bold};
}
// The forms' default face.
inline Font FormFont(int pixelSize = 11) {
    return Font{"MS Sans Serif", pixelSize, false};
}

// The window's pictures, drawn by each backend so the program carries no image files.
enum class Glyph { None, Close, Send, Root, Up, SaveAs, LocalSave, Ok, Cancel, Open };

// Images of the list views, by index.
inline constexpr int kDirectoryImage = 0;
inline constexpr int kFileImage = 1;
inline constexpr int kDeviceImage = 2;

// Keys a handler looks at. Text keys come as their text.
enum class Key { None, Escape, Enter, Space, Tab, Backspace, Delete, Left, Right, Up, Down,
                 Home, End, PageUp, PageDown, F1, Other };

struct KeyEvent {
    Key key = Key::None;
    std::string text{};  // UTF-8, what the key types; empty for a key that types nothing
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool autoRepeat = false;
};

enum class MouseButton { None, Left, Right, Middle };

struct MouseEvent {
    Point at;  // in the control's own area
    MouseButton button = MouseButton::None;
    bool ctrl = false;
    bool shift = false;
};

// Modal results as the dialogs report them.
inline constexpr int kModalNone = 0;
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalYes = 6;
inline constexpr int kModalNo = 7;

}  // namespace ncferry::ui
