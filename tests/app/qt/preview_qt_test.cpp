// The preview as Qt shows it: its figures measured in Qt's own fonts, and its picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include "app/preview_window.h"
#include "app/qt/qt_widgets.h"

namespace ncferry::app::testing {
namespace {

QWidget* CanvasWidget(PreviewWindowFixture& f) {
    return Widget(f.CanvasSurface());
}

// The line of figures shows whole at the preview's default size: extents, lengths, time and
// problems. Narrower, it goes on over a second line rather than lose its end.
TEST(Preview, FiguresShowWhole) {
    PreviewWindowFixture f;
    f.Form().Memo1->SetText(PocketProgram());
    f.Form().OpenPreview();
    QLabel* figures = Widget<QLabel>(*f.Preview().Figures);
    ASSERT_NE(figures, nullptr);
    for (const int width : {720, 420}) {
        SCOPED_TRACE(width);
        f.ResizePreview(width, 540);
        const std::string line = f.Preview().FiguresLine();
        ASSERT_TRUE(line.ends_with(" · no problems")) << line;
        ASSERT_NE(line.find(" · 0:0"), std::string::npos) << line;
        // What shows is the line, broken only where it had spaces.
        std::string shown = f.Preview().Figures->Caption();
        if (width == 420) {
            EXPECT_NE(shown.find('\n'), std::string::npos) << shown;
        }
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown, line);
        const QString text = figures->text();
        const QRect room = figures->contentsRect();
        const QRect needed = figures->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | int(figures->alignment()), text);
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
        // Nothing of the figures under the canvas.
        EXPECT_LE(figures->geometry().bottom(), CanvasWidget(f)->geometry().top());
    }
}

// Draws the preview of docs/POCKET.NC (a pocket, arcs, holes) into docs/preview.png of the build
// folder, for a person to look at; tools/update-docs.sh copies it into docs/.
TEST(PreviewPicture, IsDrawn) {
    PreviewWindowFixture f;
    f.Form().Memo1->SetText(PocketProgram());
    f.Form().OpenPreview();
    f.ResizePreview(720, 540);
    f.Form().Memo1->SetSelection(LineStart(PocketProgram(), 10), 0);  // G1 Y50
    QCoreApplication::processEvents();
    const fs::path docs = fs::path(NCFERRY_BINARY_DIR) / "docs";
    fs::create_directories(docs);
    const QImage picture = Widget(f.Preview())->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((docs / "preview.png").string())));
    // The drawing itself: a white canvas with the moves on it, not an empty window.
    const QImage canvas = CanvasWidget(f)->grab().toImage();
    int white = 0, drawn = 0;
    for (int y = 0; y < canvas.height(); y += 2) {
        for (int x = 0; x < canvas.width(); x += 2) {
            const QColor c = canvas.pixelColor(x, y);
            (c == QColor(Qt::white) ? white : drawn) += 1;
        }
    }
    EXPECT_GT(white, drawn);
    EXPECT_GT(drawn, 200);
}

}  // namespace
}  // namespace ncferry::app::testing
