// Draws the main window after start-up into docs/main-window.png of the build folder, for a
// person to compare with the layout table by eye; tools/update-docs.sh copies it into docs/.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "app/app_support.h"
#include "app/form1.h"
#include "app/qt/qt_widgets.h"

namespace ncferry::app::testing {
namespace {

TEST(MainWindowPicture, IsDrawn) {
    Window w;
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    TForm1& f = w.Start().Form1();
    // A few rows, so the list views' images show as well.
    f.ListView1->SetRows(
        {{{"PRG", "0 KB", "16"}, kDirectoryImage}, {{"DROPGLUE.CNC", "3 KB", "32"}, kFileImage}});
    f.ListView2->SetRows({{{"1"}, kDeviceImage}});
    f.Memo1->SetText("O0001\nG90 G54 G00 X0 Y0\nM30");
    f.Show();
    QCoreApplication::processEvents();

    const QImage picture = Widget(f)->grab().toImage();
    EXPECT_EQ(picture.width(), 937);
    EXPECT_EQ(picture.height(), 663);
    const fs::path docs = fs::path(NCFERRY_BINARY_DIR) / "docs";
    fs::create_directories(docs);
    EXPECT_TRUE(picture.save(QString::fromStdString((docs / "main-window.png").string())));
}

}  // namespace
}  // namespace ncferry::app::testing
