// The toolpath preview in the window: opened from the main window, drawing Memo1's program,
// tied to Memo1's caret both ways, redrawn after edits, and kept interactive for long programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QTextBlock>

#include "app/form1.h"
#include "app_support.h"
#include "gcode/gui/preview_window.h"

namespace ncferry::app::testing {
namespace {

const QString kSquare = QStringLiteral(
    "%\nO0001 (SQUARE 50)\nG21 G90 G17\nT1 M06\nG00 X0 Y0 Z5.0\nM03 S3000\nG01 Z-2.0 F150\n"
    "G01 X50.0 F400\nY50.0\nX0\nY0\nG00 Z50.0\nM30\n%");

struct PreviewWindowFixture {
    PreviewWindowFixture() {
        WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
        w.Start();
        Form().Memo1->setPlainText(kSquare);
    }
    TForm1& Form() { return w.app->Form1(); }
    gcode::ToolpathView* Canvas() { return Form().Preview()->Canvas; }

    void Click(QWidget* target, QPointF at, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent press(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        if (type != QEvent::MouseButtonPress) return;
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    Window w;
};

// Ctrl+P opens it on Memo1's program, fitted, with its figures.
TEST(Preview, CtrlPOpensItOnMemo1sProgram) {
    PreviewWindowFixture f;
    EXPECT_EQ(f.Form().Preview(), nullptr);
    QShortcut* ctrlP = nullptr;
    for (QShortcut* s : f.Form().findChildren<QShortcut*>()) {
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_P)) ctrlP = s;
    }
    ASSERT_NE(ctrlP, nullptr);
    QMetaObject::invokeMethod(ctrlP, "activated");
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Form().Preview()->isVisible());
    ASSERT_NE(f.Canvas()->Path(), nullptr);
    EXPECT_EQ(f.Canvas()->Path()->moves.size(), 8u);
    EXPECT_TRUE(f.Form().Preview()->Figures->text().startsWith(
        QStringLiteral("X 0.000 .. 50.000  Y 0.000 .. 50.000  Z -2.000 .. 50.000 mm · feed 207.0 mm · rapid 57.0 mm · 0:00:33")))
        << f.Form().Preview()->Figures->text().toStdString();
    // Every move inside the canvas.
    for (const auto& m : f.Canvas()->Path()->moves) {
        EXPECT_TRUE(f.Canvas()->rect().contains(f.Canvas()->ToPixel(m.end).toPoint()));
    }
}

// A click on a move selects its line in Memo1; moving Memo1's caret highlights its moves.
TEST(Preview, ClickSelectsTheLineAndTheCaretHighlightsTheMove) {
    PreviewWindowFixture f;
    f.Form().OpenPreview();
    f.Form().Preview()->resize(640, 480);
    QCoreApplication::processEvents();
    // Line 9, "Y50.0": from (50, 0) to (50, 50) at Z -2.
    const QPointF middle = f.Canvas()->ToPixel({50, 25, -2});
    ASSERT_EQ(f.Canvas()->MoveAt(middle), 4);
    f.Click(f.Canvas(), middle);
    EXPECT_EQ(f.Form().Memo1->textCursor().blockNumber(), 8);
    EXPECT_EQ(f.Form().Memo1->textCursor().selectedText(), QStringLiteral("Y50.0"));
    EXPECT_EQ(f.Canvas()->SelectedLine(), 9);
    // A click far from every move changes nothing.
    f.Click(f.Canvas(), QPointF(2, 2));
    EXPECT_EQ(f.Form().Memo1->textCursor().blockNumber(), 8);

    QTextCursor caret(f.Form().Memo1->document()->findBlockByNumber(10));  // line 11, "Y0"
    f.Form().Memo1->setTextCursor(caret);
    EXPECT_EQ(f.Canvas()->SelectedLine(), 11);
}

// The sample program of the README, from the source tree (only read).
QString PocketProgram() {
    const fs::path sample =
        fs::path(NCFERRY_SOURCE_DIR) / "docs" / "POCKET.NC";
    return QString::fromStdString(ReadBytes(sample)).remove(QLatin1Char('\r'));
}

// A click on a drilled hole, seen from above, selects the hole's own line, not the line of the
// rapid that leaves it for the next hole; a click on a line near a hole still selects it.
TEST(Preview, ClickOnAHoleSelectsItsLine) {
    PreviewWindowFixture f;
    f.Form().Memo1->setPlainText(PocketProgram());
    f.Form().OpenPreview();
    f.Form().Preview()->resize(720, 540);
    QCoreApplication::processEvents();
    // Lines 21 to 24 drill at (20,20), (60,20), (60,50), (20,50).
    const struct {
        gcode::Point at;
        int line;
    } holes[] = {{{20, 20, 0}, 21}, {{60, 20, 0}, 22}, {{60, 50, 0}, 23}, {{20, 50, 0}, 24}};
    for (const auto& h : holes) {
        SCOPED_TRACE(h.line);
        for (const QPointF off : {QPointF(0, 0), QPointF(1.5, -1), QPointF(-2, 0.5)}) {
            const QPointF at = f.Canvas()->ToPixel(h.at) + off;
            f.Click(f.Canvas(), at);
            EXPECT_EQ(f.Canvas()->SelectedLine(), h.line);
            EXPECT_EQ(f.Form().Memo1->textCursor().blockNumber(), h.line - 1);
        }
    }
    // Halfway along the rapid from the second hole to the third: that rapid's line.
    f.Click(f.Canvas(), f.Canvas()->ToPixel({60, 35, 0}));
    EXPECT_EQ(f.Canvas()->SelectedLine(), 23);
}

// The line of figures shows whole at the preview's default size: extents, lengths, time and
// problems. Narrower, it goes on over a second line rather than lose its end.
TEST(Preview, FiguresShowWhole) {
    PreviewWindowFixture f;
    f.Form().Memo1->setPlainText(PocketProgram());
    f.Form().OpenPreview();
    QLabel* figures = f.Form().Preview()->Figures;
    for (const int width : {720, 420}) {
        SCOPED_TRACE(width);
        f.Form().Preview()->resize(width, 540);
        QCoreApplication::processEvents();
        const QString text = figures->text();
        ASSERT_TRUE(text.endsWith(QStringLiteral(" · no problems"))) << text.toStdString();
        ASSERT_TRUE(text.contains(QStringLiteral(" · 0:0"))) << text.toStdString();
        const QRect room = figures->contentsRect();
        const QRect needed = figures->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | int(figures->alignment()), text);
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
    }
}

// Edits are drawn a moment later; a double-click in Memo1's left margin opens the preview too.
TEST(Preview, FollowsEditsAndOpensFromTheMargin) {
    PreviewWindowFixture f;
    f.Click(f.Form().Memo1->viewport(), QPointF(1, 5), QEvent::MouseButtonDblClick);
    ASSERT_NE(f.Form().Preview(), nullptr);
    EXPECT_TRUE(f.Form().Preview()->isVisible());
    f.Form().Memo1->setPlainText(QStringLiteral("G0 X10\nG2 X30 R9 F100\n"));
    EXPECT_TRUE(PumpUntil([&] { return f.Canvas()->Path()->moves.size() == 2; }, 5000));
    EXPECT_TRUE(f.Form().Preview()->Figures->text().endsWith(QStringLiteral("1 problem")))
        << f.Form().Preview()->Figures->text().toStdString();
    EXPECT_TRUE(f.Form().Preview()->Figures->toolTip().contains(QStringLiteral("\nline 2: arc radius R9")));
    // The view box changes the view and fits it.
    f.Form().Preview()->ViewBox->setCurrentIndex(3);
    EXPECT_EQ(f.Canvas()->CurrentView(), gcode::View::Iso);
}

// The preview keeps the size the operator gave it, for the next time it opens.
TEST(Preview, KeepsItsSize) {
    {
        PreviewWindowFixture f;
        f.Form().OpenPreview();
        f.Form().Preview()->resize(531, 377);
        f.Form().Preview()->close();
    }
    gcode::PreviewWindow again;
    EXPECT_EQ(again.size(), QSize(531, 377));
}

// A DNC run's program is drawn with the part sent in its own colour, Memo1's echo aside.
TEST(Preview, ShowsTheSentPartOfADncRun) {
    PreviewWindowFixture f;
    f.Form().OpenPreview();
    const fs::path program = f.w.dir / "RUN.NC";
    WriteBytes(program, "G0 X0 Y0\nG1 X10 F100\nY10\nX0\nY0\n");
    f.Form().DncPreviewProgram(program.string());
    ASSERT_EQ(f.Canvas()->Path()->moves.size(), 5u);
    f.Form().DncLineReached(4);
    EXPECT_EQ(f.Canvas()->SentLine(), 3);
    // The echo in Memo1 does not replace the drawing.
    f.Form().Memo1->setPlainText(QStringLiteral("G1 X10 F100\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Canvas()->Path()->moves.size(), 5u);
}

// A long program of moves far shorter than a pixel draws merged: about a line per pixel of its
// way (100 mm in some 350 pixels), not one per move.
TEST(Preview, LongProgramsDrawMerged) {
    PreviewWindowFixture f;
    QString program = QStringLiteral("G21 G90 G1 F1000\n");
    for (int i = 1; i <= 100000; ++i) program += QStringLiteral("X%1 Y%2\n").arg(i * 0.001, 0, 'f', 3).arg(i % 2 * 0.001);
    f.Form().Memo1->setPlainText(program);
    f.Form().OpenPreview();
    f.Form().Preview()->resize(400, 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.Canvas()->Path()->moves.size(), 100000u);
    (void)f.Canvas()->grab();
    EXPECT_GT(f.Canvas()->DrawnSegments(), 0);
    EXPECT_LT(f.Canvas()->DrawnSegments(), 1000);
}

// Draws the preview of docs/POCKET.NC (a pocket, arcs, holes) into docs/preview.png of the build folder,
// for a person to look at; tools/update-docs.sh copies it into docs/.
TEST(PreviewPicture, IsDrawn) {
    PreviewWindowFixture f;
    f.Form().Memo1->setPlainText(PocketProgram());
    f.Form().OpenPreview();
    f.Form().Preview()->resize(720, 540);
    QTextCursor caret(f.Form().Memo1->document()->findBlockByNumber(9));  // G1 Y50
    f.Form().Memo1->setTextCursor(caret);
    QCoreApplication::processEvents();
    const fs::path docs = fs::path(NCFERRY_BINARY_DIR) / "docs";
    fs::create_directories(docs);
    EXPECT_TRUE(f.Form().Preview()->grab().save(QString::fromStdString((docs / "preview.png").string())));
}

}  // namespace
}  // namespace ncferry::app::testing
