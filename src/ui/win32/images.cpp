// The window's pictures, drawn here so the program carries no image files: the list views'
// folder, file and machine, and the buttons' glyphs, on a transparent ground.
#include <cmath>

#include "ui/win32/win32_peers.h"

namespace ncferry::ui::win32 {

namespace {

// ImageList_AddMasked turns pixels of exactly this colour transparent, so a shape drawn in it
// would vanish from the picture.
constexpr COLORREF kMask = RGB(255, 0, 255);

// A picture of `size` pixels drawn by `draw` on a scale of 16, its ground transparent.
template <typename Draw>
HBITMAP Picture(int size, Draw draw) {
    // The bitmap has to be made from the screen's DC: a new memory DC holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with that would have no colour.
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const HBRUSH ground = CreateSolidBrush(kMask);
    const RECT all{0, 0, size, size};
    // The ground is filled while a unit is still a pixel, so 0 to size covers the whole bitmap.
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    // The two extents take effect only in a mode that lets them be set, so the mode comes first.
    // At size 32 the point (8, 8) then lands on pixel (16, 16); at size 16 the scale is one to
    // one.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 16, 16, nullptr);
    SetViewportExtEx(dc, size, size, nullptr);
    draw(dc);
    // The bitmap must be out of the DC before the DC goes and before an image list reads it. It
    // passes to the caller, who deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Polygon joins the last point to the first, so the outlines leave out the closing point. The old
// pen and brush go back before the deletes, as GDI won't delete an object that is still selected.
void Shape(HDC dc, COLORREF line, COLORREF fill, const POINT* points, int count) {
    const HPEN pen = CreatePen(PS_SOLID, 1, line);
    const HBRUSH brush = CreateSolidBrush(fill);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, points, count);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws an open line, unlike Shape. The width is on the scale of 16 too: a width of 2 comes out 4
// pixels thick at size 32.
void Stroke(HDC dc, COLORREF colour, int width, const POINT* points, int count) {
    const HPEN pen = CreatePen(PS_SOLID, width, colour);
    const HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points, count);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Folder(HDC dc) {
    const POINT tab[] = {{1, 3}, {6, 3}, {7, 5}, {15, 5}, {15, 14}, {1, 14}};
    Shape(dc, RGB(160, 120, 20), RGB(250, 210, 90), tab, 6);
}

void File(HDC dc) {
    const POINT page[] = {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}};
    Shape(dc, RGB(90, 90, 90), RGB(255, 255, 255), page, 5);
    const POINT lines[][2] = {{{5, 6}, {11, 6}}, {{5, 9}, {11, 9}}, {{5, 12}, {11, 12}}};
    for (const auto& l : lines) Stroke(dc, RGB(60, 90, 160), 1, l, 2);
}

void Machine(HDC dc) {
    const POINT body[] = {{1, 3}, {15, 3}, {15, 11}, {1, 11}};
    Shape(dc, RGB(60, 60, 60), RGB(180, 200, 220), body, 4);
    // Drawn after the body because a filled polygon covers what lies beneath it.
    const POINT screen[] = {{3, 5}, {13, 5}, {13, 9}, {3, 9}};
    Shape(dc, RGB(30, 30, 30), RGB(40, 120, 60), screen, 4);
    const POINT foot[] = {{5, 12}, {11, 12}, {12, 14}, {4, 14}};
    Shape(dc, RGB(60, 60, 60), RGB(120, 120, 120), foot, 4);
}

// Draws the one glyph asked for on the scale that Picture has set up. Glyphs that share a case get
// the same picture, and None draws nothing, which leaves the picture wholly transparent.
void GlyphPicture(HDC dc, Glyph glyph) {
    switch (glyph) {
        case Glyph::Close:
        case Glyph::Cancel: {
            const POINT a[] = {{3, 3}, {13, 13}};
            const POINT b[] = {{13, 3}, {3, 13}};
            Stroke(dc, RGB(200, 30, 30), 2, a, 2);
            Stroke(dc, RGB(200, 30, 30), 2, b, 2);
            break;
        }
        case Glyph::Ok: {
            const POINT tick[] = {{2, 8}, {6, 12}, {14, 3}};
            Stroke(dc, RGB(20, 150, 40), 2, tick, 3);
            break;
        }
        case Glyph::Send: {
            const POINT arrow[] = {{1, 6}, {9, 6}, {9, 2}, {15, 8}, {9, 14}, {9, 10}, {1, 10}};
            Shape(dc, RGB(20, 110, 40), RGB(60, 190, 90), arrow, 7);
            break;
        }
        case Glyph::Up: {
            const POINT arrow[] = {{8, 1}, {14, 7}, {10, 7}, {10, 15}, {6, 15}, {6, 7}, {2, 7}};
            Shape(dc, RGB(30, 70, 160), RGB(90, 140, 230), arrow, 7);
            break;
        }
        case Glyph::Root: {
            // The folder goes first, as its fill would hide the slash.
            Folder(dc);
            const POINT slash[] = {{5, 7}, {11, 13}};
            Stroke(dc, RGB(30, 30, 30), 2, slash, 2);
            break;
        }
        case Glyph::Open:
            Folder(dc);
            break;
        case Glyph::SaveAs:
        case Glyph::LocalSave: {
            const POINT disk[] = {{1, 1}, {13, 1}, {15, 3}, {15, 15}, {1, 15}};
            Shape(dc, RGB(30, 40, 90), RGB(70, 90, 170), disk, 5);
            const POINT label[] = {{4, 2}, {12, 2}, {12, 6}, {4, 6}};
            Shape(dc, RGB(200, 200, 200), RGB(240, 240, 240), label, 4);
            // This yellow stroke across the label's lower side is all that tells SaveAs from
            // LocalSave.
            if (glyph == Glyph::SaveAs) {
                const POINT pen[] = {{6, 13}, {13, 8}};
                Stroke(dc, RGB(250, 200, 40), 2, pen, 2);
            }
            break;
        }
        case Glyph::None:
            break;
    }
}

}  // namespace

// Builds a list of three pictures, which the caller must destroy. The array's order fixes the
// image indexes, so a new picture belongs at the end, together with its index.
HIMAGELIST MakeListImages(int size) {
    const HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 3, 0);
    // In the order of the image indexes: kDirectoryImage, kFileImage, kDeviceImage.
    const HBITMAP pictures[] = {Picture(size, Folder), Picture(size, File), Picture(size, Machine)};
    for (const HBITMAP picture : pictures) {
        // The image list takes its own copy, so the bitmap can be deleted at once.
        ImageList_AddMasked(list, picture, kMask);
        DeleteObject(picture);
    }
    return list;
}

// Gives a list with a single picture at index 0, owned by the caller. The lambda carries the glyph
// along, since Picture calls its drawing function with nothing but the DC.
HIMAGELIST MakeGlyph(Glyph glyph, int size) {
    const HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 1, 0);
    const HBITMAP picture = Picture(size, [glyph](HDC dc) { GlyphPicture(dc, glyph); });
    ImageList_AddMasked(list, picture, kMask);
    DeleteObject(picture);
    return list;
}

}  // namespace ncferry::ui::win32
