/*
 * Paints the program's icons with QPainter calls when they are asked for; nothing is cached, so
 * each call paints afresh. Draw supplies a transparent square canvas, and Folder, Sheet, Floppy
 * and Arrow paint shapes on it that the glyph functions layer, later strokes covering earlier
 * ones. Their coordinates are fixed for a 16-pixel canvas and do not follow Draw's size.
 * MakeImageList and GlyphIcon hand out these icons, while AppIcon paints its own design at several
 * sizes.
 */
#include "ui/qt/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace ncferry::ui::qt {

namespace {

QIcon Draw(int size, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled; unpainted pixels could otherwise
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // One-pixel lines on whole coordinates stay crisp this way; a callback with slanted strokes
    // turns smoothing back on for itself.
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p);
    // Painting has to be finished before the icon takes the pixmap.
    p.end();
    return QIcon(pixmap);
}

void Folder(QPainter& p) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(240, 200, 80));
    // The one-pixel outline adds a pixel to width and height: x runs from 1 to 14 and y from 4 to
    // 13.
    p.drawRect(1, 4, 13, 9);
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(2, 2), QPoint(6, 2), QPoint(7, 4)}));
}

void Sheet(QPainter& p) {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawPolygon(
        QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QColor(0, 0, 160));
    for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 11, y);
}

// The point (x, y) is the middle of the arrow, where head and shaft meet. Since y grows downwards,
// d is -1 for an upward arrow: at (11, 8) the tip lands on (11, 4), the wings on (7, 8) and (15,
// 8), and the shaft ends at y 12. The painter is left without a pen, so an outline drawn
// afterwards needs a new one.
void Arrow(QPainter& p, bool up, const QColor& colour, int x, int y) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const int d = up ? -1 : 1;
    p.drawPolygon(QPolygon({QPoint(x, y + 4 * d), QPoint(x - 4, y), QPoint(x - 1, y),
                            QPoint(x - 1, y - 4 * d), QPoint(x + 1, y - 4 * d), QPoint(x + 1, y),
                            QPoint(x + 4, y)}));
}

void Floppy(QPainter& p) {
    p.setPen(QColor(0, 0, 96));
    p.setBrush(QColor(40, 70, 170));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 9, 7, 5);
}

QIcon CloseGlyph() {
    return Draw(16, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
    });
}

QIcon SendGlyph() {
    return Draw(16, [](QPainter& p) {
        Sheet(p);
        Arrow(p, true, QColor(0, 128, 0), 11, 8);
    });
}

QIcon RootGlyph() {
    return Draw(16, [](QPainter& p) {
        Folder(p);
        p.setPen(QPen(QColor(96, 64, 0), 2));
        p.drawLine(5, 10, 10, 7);
    });
}

QIcon UpGlyph() {
    return Draw(16, [](QPainter& p) {
        Folder(p);
        Arrow(p, true, QColor(0, 128, 0), 8, 9);
    });
}

QIcon SaveAsGlyph() {
    return Draw(16, [](QPainter& p) {
        Floppy(p);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(9, 15, 15, 9);
    });
}

QIcon LocalSaveGlyph() {
    return Draw(16, [](QPainter& p) {
        Floppy(p);
        Arrow(p, false, QColor(0, 128, 0), 11, 10);
    });
}

QIcon OkGlyph() {
    return Draw(16, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 4)}));
    });
}

QIcon CancelGlyph() {
    return Draw(16, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        // Each end lies 3.8 from the centre both ways, about 5.4 along the diagonal, so the slash
        // meets the ring of radius 5.5.
        p.drawLine(QPointF(4.2, 11.8), QPointF(11.8, 4.2));
    });
}

QIcon OpenGlyph() {
    return Draw(16, [](QPainter& p) {
        Folder(p);
        Arrow(p, false, QColor(0, 128, 0), 8, 8);
    });
}

}  // namespace

QList<QIcon> MakeImageList() {
    QList<QIcon> images;
    // The order of this chain is the index by which a list row picks its image; inserting a
    // picture in the middle would shift the later ones.
    images << Draw(16, Folder) << Draw(16, Sheet) << Draw(16, [](QPainter& p) {
        // A controller cabinet with its screen.
        p.setPen(QColor(48, 48, 48));
        p.setBrush(QColor(180, 180, 170));
        p.drawRect(2, 1, 11, 13);
        p.setBrush(QColor(20, 90, 40));
        p.drawRect(4, 3, 7, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(4, 10, 2, 2);
        p.setBrush(QColor(30, 160, 30));
        p.drawRect(8, 10, 2, 2);
    });
    return images;
}

QIcon GlyphIcon(Glyph glyph) {
    switch (glyph) {
        case Glyph::None:
            break;
        case Glyph::Close:
            return CloseGlyph();
        case Glyph::Send:
            return SendGlyph();
        case Glyph::Root:
            return RootGlyph();
        case Glyph::Up:
            return UpGlyph();
        case Glyph::SaveAs:
            return SaveAsGlyph();
        case Glyph::LocalSave:
            return LocalSaveGlyph();
        case Glyph::Ok:
            return OkGlyph();
        case Glyph::Cancel:
            return CancelGlyph();
        case Glyph::Open:
            return OpenGlyph();
    }
    // Reached for Glyph::None and for a value that matches no case.
    return {};
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes below are laid out on a 64-unit square: at 16 pixels the factor is 0.25, and
        // the box at x 4 starts at pixel 1. The divisor must stay floating-point, as integer
        // division would give 0 for the sizes below 64.
        p.scale(size / 64.0, size / 64.0);
        // A ferry between a workstation and a machine: two boxes joined by a double arrow.
        p.setPen(QPen(QColor(30, 40, 60), 2));
        p.setBrush(QColor(70, 120, 200));
        p.drawRoundedRect(QRectF(4, 14, 22, 30), 3, 3);
        p.setBrush(QColor(200, 200, 190));
        p.drawRoundedRect(QRectF(38, 10, 22, 40), 3, 3);
        p.setBrush(QColor(20, 90, 40));
        p.drawRect(QRectF(42, 14, 14, 10));
        p.setPen(QPen(QColor(0, 128, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 54), QPointF(50, 54));
        p.drawLine(QPointF(14, 54), QPointF(20, 49));
        p.drawLine(QPointF(50, 54), QPointF(44, 59));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ncferry::ui::qt
