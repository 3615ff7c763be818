// The toolpath drawn in a widget: a view of the program's moves that pans with the mouse,
// zooms with the wheel around the pointer, fits the window on request, highlights the moves of
// one line and shows the part a DNC run has sent in a colour of its own. Moves shorter than a
// pixel are merged as they are drawn, so a program of millions of moves stays interactive.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "gcode/projection.h"
#include "gcode/toolpath.h"

namespace ncferry::gcode {

class ToolpathView : public QWidget {
    Q_OBJECT
  public:
    explicit ToolpathView(QWidget* parent = nullptr);

    void SetToolpath(std::shared_ptr<const Toolpath> toolpath);
    const Toolpath* Path() const { return path_.get(); }
    void SetView(View view);
    View CurrentView() const { return view_; }
    // The whole toolpath in the widget.
    void Fit();
    // Moves of this line drawn highlighted; 0 for none.
    void SetSelectedLine(std::int64_t line);
    std::int64_t SelectedLine() const { return selectedLine_; }
    // Moves up to this line drawn as sent; 0 for none.
    void SetSentLine(std::int64_t line);
    std::int64_t SentLine() const { return sentLine_; }

    // Where a point of the program shows, and the move drawn nearest a pixel (within
    // `within` pixels), as its index in the toolpath or -1.
    QPointF ToPixel(const Point& p) const;
    int MoveAt(QPointF pixel, double within = 6) const;
    double Scale() const { return fit_.scale; }
    // Lines drawn by the last paint, after merging.
    int DrawnSegments() const { return drawnSegments_; }

  signals:
    // A click on a move: its line.
    void moveClicked(std::int64_t line);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::shared_ptr<const Toolpath> path_;
    View view_ = View::XY;
    gcode::Fit fit_;
    bool fitted_ = true;  // follows the widget's size until panned or zoomed
    std::int64_t selectedLine_ = 0;
    std::int64_t sentLine_ = 0;
    QPointF pressedAt_;
    QPointF lastDrag_;
    bool pressed_ = false;
    bool dragged_ = false;
    int drawnSegments_ = 0;
};

}  // namespace ncferry::gcode
