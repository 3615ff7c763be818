#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

COLORREF Ref(Color c) {
    return RGB(c.r, c.g, c.b);
}
int Round(double v) {
    return static_cast<int>(std::lround(v));
}
POINT At(Point p) {
    return {Round(p.x), Round(p.y)};
}

// The layer's painter on a GDI device context (the canvas's off-screen bitmap).
class GdiPainter final : public Painter {
  public:
    GdiPainter(HDC dc, HFONT font) : dc_(dc) {
        oldPen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
        oldBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        oldFont_ =
            SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc_, TRANSPARENT);
    }
    ~GdiPainter() override {
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        SelectObject(dc_, oldFont_);
        if (pen_) DeleteObject(pen_);
        if (brush_) DeleteObject(brush_);
    }

    void SetPen(Color color, double width, PenStyle style) override {
        HPEN pen = nullptr;
        if (style == PenStyle::None || color.a == 0) {
            pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
        } else {
            const int w = std::max(1, Round(width));
            LOGBRUSH brush{BS_SOLID, Ref(color), 0};
            if (style == PenStyle::Solid) {
                pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, w,
                                   &brush, 0, nullptr);
            } else {
                // Dashes and dots in widths of the pen: 4 on 2 off, 1 on 2 off.
                const DWORD dash[] = {static_cast<DWORD>(4 * w), static_cast<DWORD>(2 * w)};
                const DWORD dot[] = {static_cast<DWORD>(w), static_cast<DWORD>(2 * w)};
                const DWORD* pattern = style == PenStyle::Dash ? dash : dot;
                pen = w == 1 ? ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, pattern)
                             : ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, w, &brush,
                                            2, pattern);
            }
        }
        SelectObject(dc_, pen);
        if (pen_) DeleteObject(pen_);
        pen_ = style == PenStyle::None || color.a == 0 ? nullptr : pen;
        SetTextColor(dc_, Ref(color));
    }
    void SetBrush(Color color) override {
        HBRUSH brush = color.a == 0 ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                    : CreateSolidBrush(Ref(color));
        SelectObject(dc_, brush);
        if (brush_) DeleteObject(brush_);
        brush_ = color.a == 0 ? nullptr : brush;
    }
    void FillRect(const Rect& r, Color color) override {
        if (color.a == 0) return;
        const HBRUSH brush = CreateSolidBrush(Ref(color));
        const RECT area{r.left, r.top, r.Right(), r.Bottom()};
        ::FillRect(dc_, &area, brush);
        DeleteObject(brush);
    }
    void DrawLine(Point from, Point to) override {
        MoveToEx(dc_, Round(from.x), Round(from.y), nullptr);
        LineTo(dc_, Round(to.x), Round(to.y));
    }
    void DrawLines(std::span<const Point> pairs) override {
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) DrawLine(pairs[i], pairs[i + 1]);
    }
    void DrawPolyline(std::span<const Point> points) override {
        // In pieces of a bounded size, each starting where the last ended.
        constexpr std::size_t kPiece = 4096;
        std::vector<POINT> piece;
        piece.reserve(std::min(points.size(), kPiece));
        for (std::size_t start = 0; start + 1 < points.size(); start += kPiece - 1) {
            piece.clear();
            const std::size_t end = std::min(points.size(), start + kPiece);
            for (std::size_t i = start; i < end; ++i) piece.push_back(At(points[i]));
            Polyline(dc_, piece.data(), static_cast<int>(piece.size()));
        }
    }
    void DrawRect(Point topLeft, Point bottomRight) override {
        Rectangle(dc_, Round(topLeft.x), Round(topLeft.y), Round(bottomRight.x),
                  Round(bottomRight.y));
    }
    void DrawEllipse(Point c, double rx, double ry) override {
        Ellipse(dc_, Round(c.x - rx), Round(c.y - ry), Round(c.x + rx), Round(c.y + ry));
    }
    void DrawText(Point baselineLeft, const std::string& text) override {
        const std::wstring wide = Wide(text);
        const UINT align = SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        TextOutW(dc_, Round(baselineLeft.x), Round(baselineLeft.y), wide.c_str(),
                 static_cast<int>(wide.size()));
        SetTextAlign(dc_, align);
    }
    void DrawTextCentered(const Rect& r, const std::string& text) override {
        const std::wstring wide = Wide(text);
        RECT area{r.left, r.top, r.Right(), r.Bottom()};
        DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

  private:
    HDC dc_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
    HGDIOBJ oldFont_;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
};

MouseEvent MouseOf(WPARAM wp, LPARAM lp, MouseButton button) {
    MouseEvent e;
    e.at = {static_cast<double>(static_cast<short>(LOWORD(lp))),
            static_cast<double>(static_cast<short>(HIWORD(lp)))};
    e.button = button;
    e.ctrl = (wp & MK_CONTROL) != 0;
    e.shift = (wp & MK_SHIFT) != 0;
    return e;
}

MouseButton Held(WPARAM wp) {
    if (wp & MK_LBUTTON) return MouseButton::Left;
    if (wp & MK_RBUTTON) return MouseButton::Right;
    if (wp & MK_MBUTTON) return MouseButton::Middle;
    return MouseButton::None;
}

}  // namespace

const wchar_t* CanvasWindow::ClassName() {
    return L"NcferryCanvas";
}

CanvasWindow::CanvasWindow(Win32Toolkit& kit, Canvas& canvas) : Peer(kit, canvas), canvas_(canvas) {
    Create(ClassName(), 0);
}

LRESULT CALLBACK CanvasWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return Win32Toolkit::Guarded([&]() -> LRESULT {
        if (auto* self = static_cast<CanvasWindow*>(ControlWindow::From(hwnd))) {
            LRESULT result = 0;
            if (self->Intercept(msg, wp, lp, result)) return result;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    });
}

void CanvasWindow::Invalidate() {
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void CanvasWindow::Repaint() {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void CanvasWindow::SetBounds(const Rect& bounds) {
    Place(bounds);
}

void CanvasWindow::Paint(HDC target, const RECT& area) {
    // Drawn off the screen and put there whole: no flicker while a view is dragged.
    const int width = std::max<int>(area.right - area.left, 1);
    const int height = std::max<int>(area.bottom - area.top, 1);
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    {
        GdiPainter painter(dc, font_);
        canvas_.Paint(painter);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

bool CanvasWindow::Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    result = 0;
    switch (msg) {
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd_, &ps);
            RECT client{};
            GetClientRect(hwnd_, &client);
            Paint(dc, client);
            EndPaint(hwnd_, &ps);
            return true;
        }
        case WM_SIZE: {
            const Size size{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            if (size == size_) return true;
            size_ = size;
            canvas_.Resized();
            return true;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: {
            ::SetFocus(hwnd_);
            SetCapture(hwnd_);
            const MouseButton button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK
                                           ? MouseButton::Left
                                       : msg == WM_MBUTTONDOWN ? MouseButton::Middle
                                                               : MouseButton::Right;
            canvas_.MouseDown(MouseOf(wp, lp, button));
            return true;
        }
        case WM_MOUSEMOVE:
            canvas_.MouseMove(MouseOf(wp, lp, Held(wp)));
            return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            if (GetCapture() == hwnd_) ReleaseCapture();
            const MouseButton button = msg == WM_LBUTTONUP   ? MouseButton::Left
                                       : msg == WM_MBUTTONUP ? MouseButton::Middle
                                                             : MouseButton::Right;
            canvas_.MouseUp(MouseOf(wp, lp, button));
            return true;
        }
        case WM_MOUSEWHEEL: {
            POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            ScreenToClient(hwnd_, &at);
            canvas_.MouseWheel({static_cast<double>(at.x), static_cast<double>(at.y)},
                               GET_WHEEL_DELTA_WPARAM(wp) / static_cast<double>(WHEEL_DELTA));
            return true;
        }
        case WM_GETDLGCODE:
            result = DLGC_WANTARROWS | DLGC_WANTCHARS;
            return true;
        default:
            return false;
    }
}

}  // namespace ncferry::ui::win32
