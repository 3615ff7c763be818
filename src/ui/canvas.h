// A control the program draws itself: the toolpath preview. It paints through a Painter
// when the backend asks, and hears the mouse and the wheel.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "ui/control.h"

namespace ncferry::ui {

// Dash: 4 widths on, 2 off (the rapid moves); Dot: 1 on, 2 off (the extents' box).
enum class PenStyle { Solid, Dash, Dot, None };

// Drawing on a canvas during its paint; coordinates in pixels of the canvas, fractions
// allowed (antialiased where the backend can).
class Painter {
  public:
    virtual ~Painter() = default;
    virtual void SetPen(Color color, double width = 1, PenStyle style = PenStyle::Solid) = 0;
    // kNoColor: shapes are not filled.
    virtual void SetBrush(Color color) = 0;
    virtual void FillRect(const Rect& rect, Color color) = 0;
    virtual void DrawLine(Point from, Point to) = 0;
    // Pairs of points, a line each.
    virtual void DrawLines(std::span<const Point> pairs) = 0;
    virtual void DrawPolyline(std::span<const Point> points) = 0;
    virtual void DrawRect(Point topLeft, Point bottomRight) = 0;
    virtual void DrawEllipse(Point centre, double rx, double ry) = 0;
    // Text in the canvas's face: from a baseline point, or centred in a rectangle.
    virtual void DrawText(Point baselineLeft, const std::string& text) = 0;
    virtual void DrawTextCentered(const Rect& rect, const std::string& text) = 0;
};

class CanvasPeer : public ControlPeer {
  public:
    // Asks for a paint from the event loop (several requests, one paint).
    virtual void Invalidate() = 0;
};

class Canvas final : public Control {
  public:
    Canvas(Form& form, std::string name);

    void Invalidate();

    std::function<void(Painter&)> OnPaint;
    std::function<void(const MouseEvent&)> OnMouseDown;
    std::function<void(const MouseEvent&)> OnMouseMove;  // with a button held or not
    std::function<void(const MouseEvent&)> OnMouseUp;
    // Wheel steps (120ths of a notch / 120: one notch is 1.0, forward positive) at a point.
    std::function<void(Point at, double steps)> OnMouseWheel;
    std::function<void()> OnResize;

    // From the backend; input from a person is admitted by the backend before.
    void Paint(Painter& painter);
    void MouseDown(const MouseEvent& e);
    void MouseMove(const MouseEvent& e);
    void MouseUp(const MouseEvent& e);
    void MouseWheel(Point at, double steps);
    void Resized();

  private:
    CanvasPeer& peer() const { return static_cast<CanvasPeer&>(Peer()); }
};

}  // namespace ncferry::ui
