// Draws the main window after start-up into docs/main-window.png of the build folder, for a
// person to compare with the layout table by eye; tools/update-docs.sh copies it into docs/.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTreeWidgetItem>
#include <filesystem>

#include "app/form1.h"
#include "app/icons.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

TEST(MainWindowPicture, IsDrawn) {
    Window w;
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    TForm1& f = w.Start().Form1();
    // A few rows, so the list views' images show as well.
    auto* dir = new QTreeWidgetItem(f.ListView1, {"PRG", "0 KB", "16"});
    dir->setIcon(0, f.ImageList1[kDirectoryImage]);
    auto* file = new QTreeWidgetItem(f.ListView1, {"DROPGLUE.CNC", "3 KB", "32"});
    file->setIcon(0, f.ImageList1[kFileImage]);
    for (int col : {1, 2}) {
        dir->setTextAlignment(col, Qt::AlignCenter);
        file->setTextAlignment(col, Qt::AlignCenter);
    }
    f.ListView2->addItem(new QListWidgetItem(f.ImageList1[kDeviceImage], QStringLiteral("1")));
    f.Memo1->setPlainText(QStringLiteral("O0001\nG90 G54 G00 X0 Y0\nM30"));
    f.show();
    QCoreApplication::processEvents();

    const QImage picture = f.grab().toImage();
    EXPECT_EQ(picture.width(), 937);
    EXPECT_EQ(picture.height(), 663);
    const fs::path docs = fs::path(NCFERRY_BINARY_DIR) / "docs";
    fs::create_directories(docs);
    EXPECT_TRUE(picture.save(QString::fromStdString((docs / "main-window.png").string())));
}

}  // namespace
}  // namespace ncferry::app::testing
