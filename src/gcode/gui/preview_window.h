// The toolpath preview: a window of its own beside the main window, with the drawing, its view
// (XY, XZ, YZ, isometric), a fit button and a line of figures (extents, lengths, time,
// problems). It keeps its size between runs of the window, in the user's state file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "gcode/gui/toolpath_view.h"
#include "ui/controls.h"

namespace ncferry::gcode {

class PreviewWindow : public ui::Form {
  public:
    explicit PreviewWindow(ui::Toolkit& toolkit);
    ~PreviewWindow() override;

    // Interprets `program` and draws it; `title` names it in the caption.
    void ShowProgram(std::string_view program, const std::string& title);

    ToolpathView* Canvas;
    ui::ComboBox* ViewBox;
    ui::Button* FitButton;
    // The figures, over as many lines as the window's width needs: none is ever cut off.
    ui::Label* Figures;
    // The figures as one line.
    const std::string& FiguresLine() const { return figures_; }

  private:
    void Relayout();
    void SaveSize();

    std::unique_ptr<ToolpathView> view_;
    std::string figures_;
    int wrappedFor_ = -1;  // the width the figures were last broken for
};

// "X 0 .. 50  Y 0 .. 50  Z -2 .. 50 mm · feed 207 mm · rapid 57 mm · 0:00:33 · no problems"
std::string FiguresText(const Toolpath& t);

// `text` broken into lines at its spaces so that each is at most `width` wide as `measure`
// tells, where it can be: a word wider than that has a line of its own.
std::string WrapText(const std::string& text, int width,
                     const std::function<int(const std::string&)>& measure);

}  // namespace ncferry::gcode
