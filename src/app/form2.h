// The save-path dialog: asks for a path on the NC, or saves the main window's text locally.
#pragma once

#include "ui/controls.h"
#include "ui/platform.h"

namespace ncferry::app {

class Application;

// The dialog's own result for "saved locally" (whether or not a file was written).
inline constexpr int kModalLocalSave = 3;

class TForm2 : public ui::Form {
  public:
    explicit TForm2(Application& app);

    ui::Label* Label2;
    ui::Edit* Edit1;
    ui::Button* SpeedButton1;
    ui::Button* BitBtn1;
    ui::Button* BitBtn2;
    ui::FileDialog SaveDialog1;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void FormPaint();

  private:
    Application& app_;
};

}  // namespace ncferry::app
