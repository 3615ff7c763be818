// The toolpath drawn on a canvas: a view of the program's moves that pans with the mouse,
// zooms with the wheel around the pointer, fits the canvas on request, highlights the moves of
// one line and shows the part a DNC run has sent in a colour of its own. Moves shorter than a
// pixel are merged as they are drawn, so a program of millions of moves stays interactive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gcode/projection.h"
#include "gcode/toolpath.h"
#include "ui/canvas.h"

namespace ncferry::gcode {

class ToolpathView {
  public:
    // Takes over the canvas's paint, mouse, wheel and resize events.
    explicit ToolpathView(ui::Canvas& canvas);
    ToolpathView(const ToolpathView&) = delete;
    ToolpathView& operator=(const ToolpathView&) = delete;

    ui::Canvas& Surface() const { return canvas_; }

    void SetToolpath(std::shared_ptr<const Toolpath> toolpath);
    const Toolpath* Path() const { return path_.get(); }
    void SetView(View view);
    View CurrentView() const { return view_; }
    // The whole toolpath in the canvas.
    void Fit();
    // The canvas changed its size: fitted again unless panned or zoomed since the last fit.
    void FollowSize();
    // Moves of this line drawn highlighted; 0 for none.
    void SetSelectedLine(std::int64_t line);
    std::int64_t SelectedLine() const { return selectedLine_; }
    // Moves up to this line drawn as sent; 0 for none.
    void SetSentLine(std::int64_t line);
    std::int64_t SentLine() const { return sentLine_; }

    // Where a point of the program shows, and the move drawn nearest a pixel (within
    // `within` pixels), as its index in the toolpath or -1.
    ui::Point ToPixel(const Point& p) const;
    int MoveAt(ui::Point pixel, double within = 6) const;
    double Scale() const { return fit_.scale; }
    // Lines drawn by the last paint, after merging.
    int DrawnSegments() const { return drawnSegments_; }

    // A click on a move: its line.
    std::function<void(std::int64_t line)> OnMoveClicked;

    // The drawing, as the canvas's paint asks for it.
    void Paint(ui::Painter& painter);

  private:
    void Wheel(ui::Point at, double steps);
    void Press(const ui::MouseEvent& e);
    void Drag(const ui::MouseEvent& e);
    void Release(const ui::MouseEvent& e);
    double Width() const { return canvas_.Bounds().width; }
    double Height() const { return canvas_.Bounds().height; }

    ui::Canvas& canvas_;
    std::shared_ptr<const Toolpath> path_;
    View view_ = View::XY;
    gcode::Fit fit_;
    bool fitted_ = true;  // follows the canvas's size until panned or zoomed
    std::int64_t selectedLine_ = 0;
    std::int64_t sentLine_ = 0;
    ui::Point pressedAt_;
    ui::Point lastDrag_;
    bool pressed_ = false;
    bool dragged_ = false;
    int drawnSegments_ = 0;
};

}  // namespace ncferry::gcode
