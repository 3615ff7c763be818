// The save-path dialog: asks for a path on the NC, or saves the main window's text locally.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/platform.h"

namespace ncferry::app {

class Application;

// The dialog's own result for "saved locally" (whether or not a file was written).
inline constexpr int kModalLocalSave = 3;

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(Application& app);

    QLabel* Label2;
    QLineEdit* Edit1;
    QToolButton* SpeedButton1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    FileDialog SaveDialog1;

  public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void FormPaint();

    // Esc and the close box end the dialog as Cancel does.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Application& app_;
};

}  // namespace ncferry::app
