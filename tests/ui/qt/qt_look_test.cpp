// The Qt backend shows a form's table as the window has always looked: the widgets, faces,
// colours, glyphs and stacking; the list views' columns and icon style; the status bar's red
// alarm and the canvas's drawing as pixels; the memo's units and the progress bar's scale.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "qt_fixture.h"
#include "ui/memo.h"

namespace ncferry::ui::qt::testing {
namespace {

// The order of the rows is also the stacking order: Label1 comes before Edit1 and so lies beneath
// it. The status bar's bounds end at 281 + 19 = 300, the height of the form.
const ControlRow kLookControls[] = {
    {.name = "Label1",
     .kind = ControlKind::Label,
     .bounds = {8, 8, 72, 16},
     .caption = "当前目录:",
     .font = SongTi(16),
     .color = kGreenText},
    // Over the label's right end: the label lies under it.
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {60, 4, 100, 21}},
    {.name = "BitBtn4",
     .kind = ControlKind::Button,
     .bounds = {8, 40, 122, 27},
     .caption = "上传文件到NC",
     .font = SongTi(15),
     .color = kGreenText,
     .glyph = Glyph::Send},
    {.name = "Button2",
     .kind = ControlKind::Button,
     .bounds = {140, 40, 75, 25},
     .caption = "Send"},
    {.name = "SpeedButton1",
     .kind = ControlKind::SpeedButton,
     .bounds = {220, 40, 23, 22},
     .glyph = Glyph::LocalSave},
    {.name = "GroupBox1", .kind = ControlKind::GroupBox, .bounds = {8, 70, 300, 9}},
    {.name = "CB1", .kind = ControlKind::ComboBox, .bounds = {8, 84, 89, 21}},
    {.name = "Memo1", .kind = ControlKind::Memo, .bounds = {8, 110, 300, 120}, .font = SongTi(16)},
    {.name = "ProgressBar1", .kind = ControlKind::ProgressBar, .bounds = {8, 236, 300, 17}},
    {.name = "StatusBar1", .kind = ControlKind::StatusBar, .bounds = {0, 281, 400, 19}},
};
const FormLayout kLook{
    .name = "Form1", .caption = "ncferry", .bounds = {61, 39, 400, 300}, .controls = kLookControls};

TEST_F(QtBackendTest, TheTableGivesEachWidgetTodaysFaceColourGlyphAndPlace) {
    auto form = Shown(kLook);
    QWidget* window = WidgetOf(*form);
    EXPECT_EQ(window->backgroundRole(), QPalette::Button);
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_FALSE(window->windowIcon().isNull());
    // kLook names no font, so this is the layout's default face. QFont::family() returns the name
    // asked for, whether or not the machine has such a face, which is why it can be compared with
    // a fixed name.
    EXPECT_EQ(window->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_EQ(window->geometry().size(), QSize(400, 300));

    auto* label = As<QLabel>(form->Get<Label>("Label1"));
    EXPECT_EQ(label->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(label->font().pixelSize(), 16);
    // "宋体" is drawn in a face this machine has.
    const QStringList substitutes = QFont::substitutes(QStringLiteral("宋体"));
    // QFontInfo tells which face is really used, unlike font().family() above. It must be one of
    // the substitutes registered for the requested name; otherwise Qt fell back to a face nobody
    // chose.
    EXPECT_TRUE(substitutes.contains(QFontInfo(label->font()).family(), Qt::CaseInsensitive))
        << QFontInfo(label->font()).family().toStdString();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // Sized to its caption, and under the edit where they meet.
    EXPECT_EQ(label->width(), label->sizeHint().width());
    auto* edit = As<QLineEdit>(form->Get<Edit>("Edit1"));
    const QPoint overlap = edit->geometry().topLeft() + QPoint(2, 6);
    // Guards the check after it. The point is (60, 4) + (2, 6) = (62, 10), and the label starts at
    // x = 8 with a width that follows its caption, so it has to reach past 62. If it did not,
    // finding the edit there would say nothing about stacking.
    ASSERT_TRUE(label->geometry().contains(overlap));
    EXPECT_EQ(window->childAt(overlap), edit);
    EXPECT_EQ(edit->font().family(), QStringLiteral("MS Sans Serif"));

    auto* send = As<QPushButton>(form->Get<Button>("BitBtn4"));
    EXPECT_FALSE(send->icon().isNull());
    // An auto-default button in a Qt dialog can take Enter by itself, which would compete with the
    // button chosen through SetDefaultButton.
    EXPECT_FALSE(send->autoDefault());
    EXPECT_EQ(send->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
    EXPECT_TRUE(As<QPushButton>(form->Get<Button>("Button2"))->icon().isNull());
    auto* speed = As<QToolButton>(form->Get<Button>("SpeedButton1"));
    EXPECT_TRUE(speed->autoRaise());
    // A click on a speed button leaves the focus where it was, and Tab does not stop there.
    EXPECT_EQ(speed->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(speed->icon().isNull());
    // The layer hands out a group box as a Label, although its widget is a QGroupBox; asking the
    // form and asking Qt therefore need different types.
    EXPECT_NE(As<QGroupBox>(form->Get<Label>("GroupBox1")), nullptr);

    auto* combo = As<QComboBox>(form->Get<ComboBox>("CB1"));
    EXPECT_TRUE(combo->isEditable());
    // An editable QComboBox would by default add typed text to its list on Enter and complete it
    // while typing. Both are off, so the list holds what the program put in it and the text is
    // what the person typed.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(combo->completer(), nullptr);
    EXPECT_EQ(combo->maxVisibleItems(), 8);
    auto* memo = As<QPlainTextEdit>(form->Get<Memo>("Memo1"));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(As<QProgressBar>(form->Get<ProgressBar>("ProgressBar1"))->isTextVisible());
    EXPECT_TRUE(As<QStatusBar>(form->Get<StatusBar>("StatusBar1"))->isSizeGripEnabled());
}

TEST_F(QtBackendTest, AFormWithoutAFaceShowsInTheApplicationsFont) {
    const ControlRow controls[] = {
        {.name = "Label1", .kind = ControlKind::Label, .bounds = {8, 8, 60, 16}, .caption = "Fit"},
    };
    const FormLayout layout{.name = "Preview",
                        .caption = "Toolpath",
                        .bounds = {0, 0, 200, 100},
                        .font = Font{},
                        .controls = controls};
    auto form = Shown(layout);
    // Both sides go through QFontInfo, so the faces really used are compared, not the names asked
    // for.
    EXPECT_EQ(QFontInfo(WidgetOf(form->Get<Label>("Label1"))->font()).family(),
              QFontInfo(QApplication::font()).family());
}

// A layout together with the table it refers to. `controls` has to stay declared before `layout`,
// whose initialiser uses it, and the tests make this object before the form, so it is destroyed
// after it.
struct Files {
    ControlRow controls[1] = {
        {.name = "ListView1", .kind = ControlKind::ListView, .bounds = {8, 8, 289, 200}}};
    FormLayout layout{
        .name = "Form1", .caption = "Files", .bounds = {100, 100, 320, 220}, .controls = controls};
};

TEST_F(QtBackendTest, AReportKeepsTodaysHeaderModesAlignmentsAndImages) {
    Files files;
    auto form = Shown(files.layout);
    auto& list = form->Get<ListView>("ListView1");
    // The number is the column's width in pixels and counts for the fixed column, here 50; the
    // stretched and the content-sized columns pass 0 because their widths are worked out.
    list.SetColumns({{"File", 0, ListColumn::Fit::Stretch},
                     {"Size", 0, ListColumn::Fit::Content, Align::Center},
                     {"Type", 50, ListColumn::Fit::Fixed, Align::Center}});
    list.SetRows(
        {{{"PRG", "0 KB", "16"}, kDirectoryImage}, {{"DROPGLUE.CNC", "3 KB", "32"}, kFileImage}});
    auto* tree = As<QTreeWidget>(list);
    ASSERT_EQ(tree->columnCount(), 3);
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Size"));
    // Qt's tree header stretches its last section by default, which would override the fixed 50
    // pixels of the Type column.
    EXPECT_FALSE(tree->header()->stretchLastSection());
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(tree->header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    EXPECT_EQ(tree->header()->sectionResizeMode(2), QHeaderView::Fixed);
    EXPECT_EQ(tree->header()->sectionSize(2), 50);
    EXPECT_EQ(tree->headerItem()->textAlignment(2), int(Qt::AlignCenter));
    // Qt keeps the alignment on each item apart from the header's, so a row is checked as well as
    // the title.
    EXPECT_EQ(tree->topLevelItem(1)->textAlignment(1), int(Qt::AlignCenter));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("DROPGLUE.CNC"));
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(QtBackendTest, AnIconViewKeepsItsTitleAndTakesClicksAtItsRows) {
    Files files;
    auto form = Shown(files.layout);
    auto& list = form->Get<ListView>("ListView1");
    // The second argument asks for the icon style, and the control then has a QListWidget in place
    // of its QTreeWidget. A widget pointer must be fetched after this call, as `icons` is below.
    list.SetColumns({{"设备ID", 80}}, true);
    list.SetRows({{{"1"}, kDeviceImage}, {{"2"}, kDeviceImage}, {{"7"}, kDeviceImage}});
    int clicks = 0;
    int doubleClicks = 0;
    list.OnClick = [&] { ++clicks; };
    list.OnDblClick = [&] { ++doubleClicks; };
    auto* icons = As<QListWidget>(list);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    // An icon view has no header to show the title in, so the control itself has to remember it.
    EXPECT_EQ(list.Columns().front().title, "设备ID");
    EXPECT_EQ(icons->item(2)->text(), QStringLiteral("7"));
    EXPECT_FALSE(icons->item(2)->icon().isNull());
    // The new view took the old one's place and state.
    EXPECT_EQ(icons->geometry(), QRect(8, 8, 289, 200));
    EXPECT_EQ(icons->font().family(), QStringLiteral("MS Sans Serif"));

    who.ClickRow(list, 2);
    EXPECT_EQ(list.Selected(), std::vector<int>{2});
    // Checked before the double click, whose own clicks may add to the count.
    EXPECT_EQ(clicks, 1);
    who.DoubleClickRow(list, 1);
    EXPECT_EQ(list.Selected(), std::vector<int>{1});
    EXPECT_EQ(doubleClicks, 1);
    // RowAt must undo RowRect: the middle of a row's rectangle leads back to that row.
    EXPECT_EQ(list.RowAt(Person::Middle(list.RowRect(0))), 0);
}

// Counts the clearly red pixels of a rectangle, which includes its last row and column because
// QRect::bottom() and right() lie inside it. Pure red (255, 0, 0) counts; white fails on green and
// blue, and so does a half-blended edge such as (255, 128, 128).
int RedPixels(const QImage& image, const QRect& in) {
    int n = 0;
    for (int y = in.top(); y <= in.bottom(); ++y) {
        for (int x = in.left(); x <= in.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    }
    return n;
}

TEST_F(QtBackendTest, AnAlarmPanelIsDrawnInRedUntilThePlainText) {
    auto form = Shown(kLook);
    auto& bar = form->Get<StatusBar>("StatusBar1");
    bar.SetPanels({300, 50});
    auto* widget = As<QStatusBar>(bar);
    // Looks the label up anew at each call and relies on the labels being found in the order of
    // the panels.
    const auto panel = [&](int i) { return widget->findChildren<QLabel*>().at(i); };
    const struct {
        const char* what;
        bool alarm;
        bool red;
    } cases[] = {{"alarm", true, true}, {"plain text", false, false}, {"alarm again", true, true}};
    // The cases share one status bar and their order matters: the plain text must take away the
    // red left by the alarm before it, and the alarm must bring it back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.alarm) {
            bar.SetPanelAlarm(0, "Port COM3 did not open");
        } else {
            bar.SetPanelText(0, "Port COM3 opened, 115200");
        }
        const QImage picture = widget->grab().toImage();
        // Asks whether there is red at all, since the number of red pixels changes with the font
        // the machine has.
        EXPECT_EQ(RedPixels(picture, panel(0)->geometry()) > 0, c.red);
        EXPECT_EQ(panel(0)->text().toStdString(), bar.PanelText(0));
    }
    bar.SetPanelToolTip(1, "tx 12 rx 12");
    EXPECT_EQ(panel(1)->toolTip(), QStringLiteral("tx 12 rx 12"));
    // The first panel still shows the last alarm here, so this also proves that the red stays
    // within its own panel.
    EXPECT_EQ(RedPixels(widget->grab().toImage(), panel(1)->geometry()), 0);
}

TEST_F(QtBackendTest, TheCanvasPaintsThroughQPainterAndHearsTheWheelAndADrag) {
    const ControlRow controls[] = {
        {.name = "Canvas1", .kind = ControlKind::Canvas, .bounds = {0, 0, 200, 100}}};
    const FormLayout layout{
        .name = "Preview", .caption = "Toolpath", .bounds = {0, 0, 200, 100}, .controls = controls};
    auto form = Shown(layout);
    auto& canvas = form->Get<Canvas>("Canvas1");
    canvas.OnPaint = [](Painter& p) {
        p.SetPen(kAlarmRed, 3);
        p.DrawLine({0, 30}, {200, 30});
        p.SetPen(kBlueText, 1, PenStyle::Dash);
        const Point dashes[] = {{0, 70}, {200, 70}};
        p.DrawLines(dashes);
    };
    std::vector<std::string> heard;
    const auto at = [](const MouseEvent& e) {
        return "(" + std::to_string(static_cast<int>(e.at.x)) + "," +
               std::to_string(static_cast<int>(e.at.y)) + ")";
    };
    canvas.OnMouseDown = [&](const MouseEvent& e) { heard.push_back("down " + at(e)); };
    canvas.OnMouseMove = [&](const MouseEvent& e) {
        // Moves without the left button held are left out, so a plain hover before or after the
        // drag does not disturb the expected list.
        if (e.button == MouseButton::Left) heard.push_back("drag " + at(e));
    };
    canvas.OnMouseUp = [&](const MouseEvent& e) { heard.push_back("up " + at(e)); };
    canvas.OnMouseWheel = [&](Point p, double steps) {
        heard.push_back("wheel " + std::to_string(static_cast<int>(p.x)) + " " +
                        std::to_string(steps));
    };

    // grab() paints the widget into a picture at once, which runs OnPaint. The red pen is 3 wide,
    // so the row at y = 30 lies well inside the line and has the exact colour.
    const QImage picture = WidgetOf(canvas)->grab().toImage();
    EXPECT_EQ(picture.pixelColor(100, 30), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(100, 10), QColor(Qt::white));
    // A dashed line: blue and white in turn along it.
    const auto blue = [&](int x) {
        const QColor c = picture.pixelColor(x, 70);
        // A thin line may be blended with the white around it, so blueness is measured as blue
        // minus red: white gives 255 - 255 = 0, below the limit.
        return c.blue() - c.red() > 60;
    };
    int changes = 0;
    // Counts the changes between blue and white along the row. An unbroken line would give next to
    // none, so more than 10 means at least several separate dashes.
    for (int x = 1; x < 200; ++x) changes += blue(x) != blue(x - 1);
    EXPECT_GT(changes, 10);

    who.Wheel(canvas, {50, 40}, 1);
    who.Drag(canvas, {10, 10}, {50, 30});
    // The drag covers (40, 20) in four equal moves of (10, 5), with the press at the start and the
    // release at the end. The wheel's steps show six decimals because std::to_string writes a
    // double that way.
    EXPECT_EQ(heard, (std::vector<std::string>{"wheel 50 1.000000", "down (10,10)", "drag (20,15)",
                                               "drag (30,20)", "drag (40,25)", "drag (50,30)",
                                               "up (50,30)"}));
}

TEST_F(QtBackendTest, TheProgressBarShowsPositionOverRangeAtAnyScale) {
    auto form = Shown(kLook);
    auto& bar = form->Get<ProgressBar>("ProgressBar1");
    auto* widget = As<QProgressBar>(bar);
    // QProgressBar counts in int, so a range such as 2^40 has to be scaled down: 2^39 of 2^40 must
    // still show 0.5. With a negative minimum the share counts from there: (5 - -5) / (5 - -5) =
    // 1.
    const struct {
        std::int64_t min, max, position;
        double shown;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 100, 50, 0.5},
        {0, std::int64_t{1} << 40, std::int64_t{1} << 39, 0.5},
        {-5, 5, 5, 1},
        {0, INT64_MAX, INT64_MAX / 4, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        bar.SetRange(c.min, c.max);
        bar.SetPosition(c.position);
        // An empty range is an empty bar, never Qt's busy indicator.
        ASSERT_GT(widget->maximum(), widget->minimum());
        // Compares the share shown, not Qt's own numbers, so the backend may choose its scale. The
        // tolerance leaves room for rounding to whole steps, and the assertion before it keeps the
        // divisor above zero.
        EXPECT_NEAR(
            double(widget->value() - widget->minimum()) / (widget->maximum() - widget->minimum()),
            c.shown, 1e-6);
    }
}

TEST_F(QtBackendTest, TheMemoCountsEveryKindOfBreakAsOneUnitAsItsDocumentDoes) {
    auto form = Shown(kLook);
    auto& memo = form->Get<Memo>("Memo1");
    auto* edit = As<QPlainTextEdit>(memo);
    // `shown` is the text read back: each kind of break becomes one line feed, and the malformed
    // byte becomes U+FFFD. CR LF is one break, so "G00\r\nG01\rM30" has 12 bytes but 3 + 1 + 3 + 1
    // + 3 = 11 units.
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"line feeds", "G00\nG01\n", "G00\nG01\n"},
        {"CR LF and CR", "G00\r\nG01\rM30", "G00\nG01\nM30"},
        {"paragraph separator", "G00\u2029M30", "G00\nM30"},
        {"line separator", "G00\u2028M30", "G00\nM30"},
        {"past the BMP", "\U0001F600\nM30", "\U0001F600\nM30"},
        {"a malformed byte", "G\xff\n", "G\uFFFD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.text);
        EXPECT_EQ(memo.Text(), c.shown);
        EXPECT_EQ(memo.Length(), MemoUnits(c.text));
        // A QTextDocument's count includes the final paragraph separator it always has, hence the
        // 1 taken off. It counts UTF-16 units, so the character past the BMP is two and its text
        // has 2 + 1 + 3 = 6.
        EXPECT_EQ(memo.Length(), static_cast<std::size_t>(edit->document()->characterCount() - 1));
        // Selects the last unit, which is a line break in some cases. None of the texts is empty;
        // an empty one would have no last unit to select.
        memo.SetSelection(memo.Length() - 1, 1);
        EXPECT_EQ(edit->textCursor().selectionStart(), static_cast<int>(memo.Length() - 1));
        EXPECT_EQ(memo.SelLength(), 1u);
    }
    memo.SetText("O0001\nG90\nM30");
    const QRect second = edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(1)));
    // cursorRect() answers in the viewport's coordinates, while LineAt takes a point of the whole
    // control, so the point is mapped across the frame.
    const QPoint in = edit->viewport()->mapTo(edit, second.center());
    EXPECT_EQ(memo.LineAt({double(in.x()), double(in.y())}), 2);
}

}  // namespace
}  // namespace ncferry::ui::qt::testing
