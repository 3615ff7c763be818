/*
 * Paints a toolpath and lets the mouse pan it, zoom it and pick moves from it. Painting and
 * picking both turn program points into pixels through the same fit_, so a click finds what is on
 * the screen. The setters and the mouse and wheel handlers change only members and then call
 * update(), and paintEvent rebuilds the picture from them. fit_ holds for one toolpath, view and
 * size, so a change of toolpath or view recomputes it, while a resize does so only as long as
 * fitted_ is set.
 */
#include "gcode/gui/toolpath_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ncferry::gcode {

namespace {

constexpr double kMargin = 24;
// Drilled holes seen from above: circles of this radius in pixels.
constexpr double kHoleRadius = 3;

// The values index the per-style arrays in paintEvent, so kStyleCount has to stay last.
enum Style { kRapid, kFeed, kBad, kDrill, kSent, kSelected, kStyleCount };

QPen PenOf(Style s) {
    switch (s) {
        case kRapid: {
            QPen pen(QColor(0x88, 0x88, 0x88), 1, Qt::DashLine);
            return pen;
        }
        case kFeed: return QPen(QColor(0x0a, 0x5c, 0xc2), 1.2);
        case kBad: return QPen(QColor(0xd1, 0x11, 0x11), 2);
        case kDrill: return QPen(QColor(0x7a, 0x3d, 0xb8), 1.5);
        case kSent: return QPen(QColor(0x1f, 0x9d, 0x3a), 2);
        case kSelected: return QPen(QColor(0xff, 0x8c, 0x00), 3);
        case kStyleCount: break;
    }
    return QPen(Qt::black);
}

// These moves get no line in the picture: paintEvent shows them as a dot, and only when their line
// is selected.
bool IsMarker(const Move& m) {
    return m.kind == MoveKind::Home || m.kind == MoveKind::Machine || m.kind == MoveKind::SubCall ||
           m.kind == MoveKind::ToolChange;
}

double SegmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    // Clamping t keeps the nearest point on the segment instead of on its endless line. From (0,0)
    // to (10,0), the point (13,4) gives t = 1.3, cut to 1, and the distance 5 rather than 4. A
    // segment of no length takes t = 0, the distance to a.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

}  // namespace

ToolpathView::ToolpathView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 120);
    // Without tracking, move events arrive only while a button is held, which is all that panning
    // needs.
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// A null toolpath is accepted and shows as "No moves". The selected and sent lines are kept and
// apply to the new toolpath's line numbers.
void ToolpathView::SetToolpath(std::shared_ptr<const Toolpath> toolpath) {
    path_ = std::move(toolpath);
    Fit();
}

void ToolpathView::SetView(View view) {
    view_ = view;
    Fit();
}

void ToolpathView::Fit() {
    fitted_ = true;
    // The type is written gcode::Fit because plain Fit names this method inside the class.
    fit_ = path_ ? FitBox(ViewExtents(*path_, view_), width(), height(), kMargin) : gcode::Fit{};
    update();
}

void ToolpathView::SetSelectedLine(std::int64_t line) {
    if (line == selectedLine_) return;
    selectedLine_ = line;
    update();
}

// An unchanged line returns early, for each repaint walks all the moves.
void ToolpathView::SetSentLine(std::int64_t line) {
    if (line == sentLine_) return;
    sentLine_ = line;
    update();
}

QPointF ToolpathView::ToPixel(const Point& p) const {
    const Flat f = Project(view_, p);
    return {fit_.PixelX(f), fit_.PixelY(f)};
}

int ToolpathView::MoveAt(QPointF pixel, double within) const {
    if (!path_) return -1;
    int best = -1;
    // Starting from the limit makes it inclusive: a move at exactly `within` pixels still passes
    // the tie test below.
    double bestDistance = within;
    bool bestHole = false;
    std::vector<Flat> points;
    // Half a pixel expressed in the program's unit, which is what MovePoints expects.
    const double tolerance = fit_.scale > 0 ? 0.5 / fit_.scale : 0;
    for (std::size_t i = 0; i < path_->moves.size(); ++i) {
        const Move& m = path_->moves[i];
        points.clear();
        MovePoints(m, view_, points, tolerance);
        QPointF previous(fit_.PixelX(points[0]), fit_.PixelY(points[0]));
        double d = std::hypot(pixel.x() - previous.x(), pixel.y() - previous.y());
        for (std::size_t k = 1; k < points.size(); ++k) {
            const QPointF next(fit_.PixelX(points[k]), fit_.PixelY(points[k]));
            d = std::min(d, SegmentDistance(pixel, previous, next));
            previous = next;
        }
        // Seen from above a hole is its circle, drawn over every line: within it the hole is
        // what a click means, not the rapid that leaves it for the next one.
        const bool hole = m.kind == MoveKind::Drill && view_ == View::XY;
        // Distance to the circle's edge, zero inside it: 5 pixels from the centre count as 2.
        if (hole) d = std::max(0.0, d - kHoleRadius);
        // The later of equally near moves: the one drawn on top.
        if (d < bestDistance || (d == bestDistance && (hole || !bestHole))) {
            bestDistance = d;
            best = static_cast<int>(i);
            bestHole = hole;
        }
    }
    return best;
}

void ToolpathView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawnSegments_ = 0;
    if (!path_ || path_->moves.empty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter, tr("No moves"));
        return;
    }
    const Toolpath& t = *path_;

    // Extents and the origin first, under the moves.
    const FlatBox box = ViewExtents(t, view_);
    painter.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1, Qt::DotLine));
    // Pixel y grows downwards, so the top left corner takes the largest v and the bottom right the
    // smallest.
    painter.drawRect(QRectF(QPointF(fit_.PixelX({box.minU, box.maxV}), fit_.PixelY({box.minU, box.maxV})),
                            QPointF(fit_.PixelX({box.maxU, box.minV}), fit_.PixelY({box.maxU, box.minV}))));
    const QPointF zero = ToPixel({0, 0, 0});
    painter.setPen(QPen(QColor(0x22, 0xaa, 0x22), 1.5));
    painter.drawLine(zero - QPointF(8, 0), zero + QPointF(8, 0));
    painter.drawLine(zero - QPointF(0, 8), zero + QPointF(0, 8));

    // Lines by style; a point less than a pixel from the last one drawn in its style is merged
    // into the next.
    std::array<std::vector<QLineF>, kStyleCount> lines;
    // Kept per style, so moves of another style in between do not break a run that is being
    // merged.
    std::array<QPointF, kStyleCount> last;
    std::array<bool, kStyleCount> started{};
    std::vector<QPointF> marks, holes;
    std::vector<Flat> points;
    const double tolerance = fit_.scale > 0 ? 0.25 / fit_.scale : 0;
    const QRectF visible = QRectF(rect()).adjusted(-4, -4, 4, 4);
    for (const Move& m : t.moves) {
        if (IsMarker(m)) {
            if (m.line == selectedLine_) marks.push_back(ToPixel(m.end));
            continue;
        }
        Style style = kFeed;
        // The first match wins: selection hides everything else, and a sent move shows as sent
        // even if it is flagged. The sent test needs sentLine_ above 0, as 0 stands for none.
        if (m.line == selectedLine_) style = kSelected;
        else if (sentLine_ > 0 && m.line <= sentLine_) style = kSent;
        else if (m.flags & (kBadArc | kNoFeed)) style = kBad;
        else if (m.kind == MoveKind::Rapid) style = kRapid;
        else if (m.kind == MoveKind::Drill) style = kDrill;
        if (m.kind == MoveKind::Drill && view_ == View::XY) {
            holes.push_back(ToPixel(m.start));
            // The circles are all drawn with the drill pen, so another state shows as a dot in the
            // centre: a line of almost no length, as wide as its style's pen.
            if (style != kDrill) lines[style].emplace_back(holes.back(), holes.back() + QPointF(0.01, 0));
            continue;
        }
        points.clear();
        MovePoints(m, view_, points, tolerance);
        const auto s = static_cast<std::size_t>(style);
        QPointF from(fit_.PixelX(points[0]), fit_.PixelY(points[0]));
        // A start less than a pixel from the style's last point continues from that point, so runs
        // of tiny moves join up. Only a larger gap begins a new run.
        if (!started[s] || std::hypot(from.x() - last[s].x(), from.y() - last[s].y()) >= 1) {
            last[s] = from;
            started[s] = true;
        }
        for (std::size_t k = 1; k < points.size(); ++k) {
            const QPointF to(fit_.PixelX(points[k]), fit_.PixelY(points[k]));
            // last stays put while points are skipped, so short steps add up: steps of 0.3 pixels
            // along a straight way give one line of 1.2 pixels at the fourth. Selected moves are
            // exempt, so even a tiny one is visible.
            if (std::hypot(to.x() - last[s].x(), to.y() - last[s].y()) < 1 && style != kSelected) continue;
            const QLineF line(last[s], to);
            if (visible.contains(line.p1()) || visible.contains(line.p2()) ||
                visible.intersects(QRectF(line.p1(), line.p2()).normalized())) {
                lines[s].push_back(line);
            }
            // Moves on even when the line was left out as not visible, or the next line would
            // start from the wrong place.
            last[s] = to;
        }
    }
    // This is the painting order, not the enum's: later styles cover earlier ones, with the
    // selection on top.
    for (const Style s : {kRapid, kFeed, kDrill, kBad, kSent, kSelected}) {
        const auto& v = lines[static_cast<std::size_t>(s)];
        if (v.empty()) continue;
        painter.setPen(PenOf(s));
        painter.drawLines(v.data(), static_cast<int>(v.size()));
        drawnSegments_ += static_cast<int>(v.size());
    }
    painter.setPen(PenOf(kDrill));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF& h : holes) painter.drawEllipse(h, kHoleRadius, kHoleRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0x8c, 0x00));
    for (const QPointF& p : marks) painter.drawEllipse(p, 4, 4);

    // The scale bar, in the program's unit.
    const double bar = ScaleBarLength((width() - 2 * kMargin) / 5 / fit_.scale);
    const double y = height() - 10;
    painter.setPen(QPen(Qt::black, 1.5));
    // The length is converted back to pixels. In a widget 648 wide at scale 2, a fifth of the
    // inner width is 120 pixels or 60 units, rounded to 50 and drawn 100 pixels long.
    painter.drawLine(QPointF(kMargin, y), QPointF(kMargin + bar * fit_.scale, y));
    painter.drawText(QPointF(kMargin, y - 4),
                     QStringLiteral("%1 %2").arg(bar).arg(QString::fromLatin1(UnitName(t.unit).data(),
                                                                               static_cast<int>(UnitName(t.unit).size()))));
}

void ToolpathView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch reports 120, and finer wheels give fractions of a step. Each whole step
    // zooms by 1.25.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || !path_) return;
    const double factor = std::pow(1.25, steps);
    // The lower bound keeps the scale above zero, as later calls divide by it.
    const double newScale = std::clamp(fit_.scale * factor, 1e-6, 1e9);
    const QPointF at = event->position();
    // The point under the pointer stays under it.
    const double u = (at.x() - fit_.offsetX) / fit_.scale;
    const double v = (fit_.offsetY - at.y()) / fit_.scale;
    fit_.scale = newScale;
    // Solves PixelX for the offset. With scale 2, offset 24 and the pointer at 124, u is 50; at
    // scale 2.5 the offset becomes -1, and u = 50 still falls on 124.
    fit_.offsetX = at.x() - u * newScale;
    fit_.offsetY = at.y() + v * newScale;
    fitted_ = false;
    update();
    event->accept();
}

void ToolpathView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragged_ = false;
    pressedAt_ = lastDrag_ = event->position();
}

void ToolpathView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPointF at = event->position();
    // Less than 3 pixels of movement still counts as a click. lastDrag_ is left at the press
    // position meanwhile, so the first pan catches up the whole distance.
    if (!dragged_ && std::hypot(at.x() - pressedAt_.x(), at.y() - pressedAt_.y()) < 3) return;
    dragged_ = true;
    fit_.offsetX += at.x() - lastDrag_.x();
    fit_.offsetY += at.y() - lastDrag_.y();
    lastDrag_ = at;
    fitted_ = false;
    update();
}

void ToolpathView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // A drag ends here without picking, so panning leaves the selection alone.
    if (dragged_ || !path_) return;
    const int index = MoveAt(event->position());
    if (index < 0) return;
    const std::int64_t line = path_->moves[static_cast<std::size_t>(index)].line;
    // Selected before the signal goes out, so a slot that reads SelectedLine() gets the clicked
    // line. A click that hits no move returned earlier and keeps the old selection.
    SetSelectedLine(line);
    emit moveClicked(line);
}

void ToolpathView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After a pan or zoom the user's position is kept until Fit() runs again.
    if (fitted_) Fit();
}

}  // namespace ncferry::gcode
