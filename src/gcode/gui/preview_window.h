// The toolpath preview: a window of its own beside the main window, with the drawing, its view
// (XY, XZ, YZ, isometric), a fit button and a line of figures (extents, lengths, time,
// problems). It keeps its size between runs of the window.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <string_view>

#include "gcode/gui/toolpath_view.h"

namespace ncferry::gcode {

class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Interprets `program` and draws it; `title` names it in the caption.
    void ShowProgram(std::string_view program, const QString& title);

    ToolpathView* Canvas;
    QComboBox* ViewBox;
    QPushButton* FitButton;
    QLabel* Figures;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void SaveSize();
};

// "X 0 .. 50  Y 0 .. 50  Z -2 .. 50 mm · feed 207 mm · rapid 57 mm · 0:00:33 · no problems"
QString FiguresText(const Toolpath& t);

}  // namespace ncferry::gcode
