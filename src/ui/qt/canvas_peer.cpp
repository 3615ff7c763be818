// The canvas: a widget the program paints through the layer's Painter, here over QPainter.
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <vector>

#include "ui/canvas.h"
#include "ui/qt/peers.h"

namespace ncferry::ui::qt {

namespace {

QPointF Q(Point p) {
    return {p.x, p.y};
}

class QtPainter final : public Painter {
  public:
    explicit QtPainter(QPainter& painter) : p_(painter) {}

    void SetPen(Color color, double width, PenStyle style) override {
        if (style == PenStyle::None || color.a == 0) {
            p_.setPen(Qt::NoPen);
            return;
        }
        Qt::PenStyle qtStyle = Qt::SolidLine;
        if (style == PenStyle::Dash) qtStyle = Qt::DashLine;
        if (style == PenStyle::Dot) qtStyle = Qt::DotLine;
        p_.setPen(QPen(QtColor(color), width, qtStyle));
    }
    void SetBrush(Color color) override {
        if (color.a == 0) {
            p_.setBrush(Qt::NoBrush);
        } else {
            p_.setBrush(QtColor(color));
        }
    }
    void FillRect(const Rect& rect, Color color) override {
        p_.fillRect(QRect(rect.left, rect.top, rect.width, rect.height), QtColor(color));
    }
    void DrawLine(Point from, Point to) override { p_.drawLine(Q(from), Q(to)); }
    void DrawLines(std::span<const Point> pairs) override {
        Points(pairs);
        p_.drawLines(points_.data(), static_cast<int>(points_.size() / 2));
    }
    void DrawPolyline(std::span<const Point> points) override {
        Points(points);
        p_.drawPolyline(points_.data(), static_cast<int>(points_.size()));
    }
    void DrawRect(Point topLeft, Point bottomRight) override {
        p_.drawRect(QRectF(Q(topLeft), Q(bottomRight)));
    }
    void DrawEllipse(Point centre, double rx, double ry) override {
        p_.drawEllipse(Q(centre), rx, ry);
    }
    void DrawText(Point baselineLeft, const std::string& text) override {
        p_.drawText(Q(baselineLeft), ToQString(text));
    }
    void DrawTextCentered(const Rect& rect, const std::string& text) override {
        p_.drawText(QRect(rect.left, rect.top, rect.width, rect.height), Qt::AlignCenter,
                    ToQString(text));
    }

  private:
    void Points(std::span<const Point> points) {
        points_.clear();
        points_.reserve(points.size());
        for (const Point& p : points) points_.push_back(Q(p));
    }

    QPainter& p_;
    std::vector<QPointF> points_;
};

MouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return MouseButton::None;
    }
}

MouseButton HeldButton(Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton) return MouseButton::Left;
    if (buttons & Qt::RightButton) return MouseButton::Right;
    if (buttons & Qt::MiddleButton) return MouseButton::Middle;
    return MouseButton::None;
}

MouseEvent EventOf(const QMouseEvent& e, MouseButton button) {
    MouseEvent m;
    m.at = {e.position().x(), e.position().y()};
    m.button = button;
    m.ctrl = e.modifiers().testFlag(Qt::ControlModifier);
    m.shift = e.modifiers().testFlag(Qt::ShiftModifier);
    return m;
}

class CanvasWidget final : public QWidget {
  public:
    CanvasWidget(Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A drawing on paper: white under whatever the program draws.
        painter.fillRect(rect(), Qt::white);
        QtPainter p(painter);
        canvas_.Paint(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        canvas_.MouseDown(EventOf(*e, ButtonOf(e->button())));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        canvas_.MouseMove(EventOf(*e, HeldButton(e->buttons())));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        canvas_.MouseUp(EventOf(*e, ButtonOf(e->button())));
    }
    void wheelEvent(QWheelEvent* e) override {
        const double steps = e->angleDelta().y() / 120.0;
        if (steps != 0) canvas_.MouseWheel({e->position().x(), e->position().y()}, steps);
        e->accept();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        canvas_.Resized();
    }

  private:
    Canvas& canvas_;
};

class CanvasPeerQt final : public ControlPeerOf<CanvasPeer> {
  public:
    CanvasPeerQt(Canvas& canvas, CanvasWidget* widget) : ControlPeerOf(canvas, widget) {}
    void Invalidate() override { w()->update(); }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeCanvasPeer(Control& control) {
    auto& canvas = static_cast<Canvas&>(control);
    return std::make_unique<CanvasPeerQt>(canvas, new CanvasWidget(canvas, ParentFor(control)));
}

}  // namespace ncferry::ui::qt
