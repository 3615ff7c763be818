#include "ui/canvas.h"

namespace ncferry::ui {

Canvas::Canvas(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::Canvas) {}

void Canvas::Invalidate() {
    if (HasPeer()) peer().Invalidate();
}

void Canvas::Paint(Painter& painter) {
    if (OnPaint) OnPaint(painter);
}

void Canvas::MouseDown(const MouseEvent& e) {
    if (OnMouseDown) OnMouseDown(e);
}

void Canvas::MouseMove(const MouseEvent& e) {
    if (OnMouseMove) OnMouseMove(e);
}

void Canvas::MouseUp(const MouseEvent& e) {
    if (OnMouseUp) OnMouseUp(e);
}

void Canvas::MouseWheel(Point at, double steps) {
    if (OnMouseWheel) OnMouseWheel(at, steps);
}

void Canvas::Resized() {
    if (OnResize) OnResize();
}

}  // namespace ncferry::ui
