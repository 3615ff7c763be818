/*
 * Turns a program's text into a drawing and a one-line summary, and lays both out in a resizable
 * window. ShowProgram interprets the text once: the toolpath feeds the figures and their tooltip,
 * then goes to the canvas as shared read-only data. Relayout breaks the figures for the current
 * width and leaves the canvas the height below them, so it has to run after a change of the
 * window's size or of the figures. The window's size comes from the user's state at construction
 * and goes back there on close and on destruction.
 */
#include "gcode/gui/preview_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/user_state.h"
#include "fileservice/local_file.h"
#include "ui/format.h"
#include "ui/toolkit.h"

namespace ncferry::gcode {

namespace {

constexpr int kMargin = 6;
constexpr int kSpacing = 6;
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 540;
constexpr ui::Size kSmallest{240, 180};
constexpr ui::Size kLargest{8000, 8000};
constexpr const char* kSizeKey = "preview-size";

// The preview shows in the system's own face, not the design's forms' face.
// clang-format off
constexpr std::array<ui::ControlRow, 4> kControls{{
    {"ViewBox", ui::ControlKind::ComboBox, {kMargin, kMargin, 64, 22}},
    {"FitButton", ui::ControlKind::Button, {kMargin + 64 + kSpacing, kMargin, 75, 23}, "Fit"},
    {"Figures", ui::ControlKind::Label, {kMargin, 40, kDefaultWidth - 2 * kMargin, 14}, {},
     {}, ui::kNoColor, ui::Glyph::None, false},
    {"Canvas", ui::ControlKind::Canvas,
     {kMargin, 60, kDefaultWidth - 2 * kMargin, kDefaultHeight - 60 - kMargin}},
}};

// These bounds are only starting values: the constructor ends with Relayout, which places the
// controls by the real client size and the texts' own sizes.
const ui::FormLayout kLayout{"Preview", "Toolpath", {100, 100, kDefaultWidth, kDefaultHeight},
                         ui::Font{}, false, kControls};
// clang-format on

std::string Fixed(double v, int decimals) {
    // No "-0.000" for a value that shows as zero.
    return ui::Number(std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v, decimals);
}

// The size the window kept before it had a state file of its own (Qt's settings file in the
// same folder: "[preview]" and "size=@Size(720 540)").
std::optional<std::pair<int, int>> EarlierSize() {
    const std::string path = app::UserConfigFile("ncferry-gui.ini");
    fileservice::LocalFile file;
    if (path.empty() || !file.Open(path) || file.Size() < 0 ||
        file.Size() > static_cast<std::int64_t>(app::kMaxUserStateBytes)) {
        return std::nullopt;
    }
    std::string text(app::kMaxUserStateBytes, '\0');
    const std::ptrdiff_t n = file.Read(text.data(), text.size());
    if (n <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    const std::size_t section = text.find("[preview]");
    if (section == std::string::npos) return std::nullopt;
    // The newline in the pattern ties the key to the start of a line, so a longer key that merely
    // ends in "size" does not match.
    const std::size_t key = text.find("\nsize=@Size(", section);
    if (key == std::string::npos) return std::nullopt;
    // 12 is the length of the pattern with its newline, so `rest` starts at the first figure: "720
    // 540)" and what follows.
    const std::string_view rest = std::string_view(text).substr(key + 12);
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    // A state that is never saved serves as the parser: "720 540" goes through the same GetPair,
    // with the same limits, as a size from the state file.
    app::UserState state;
    state.Set(kSizeKey, rest.substr(0, close));
    return state.GetPair(kSizeKey, 0, 1 << 20);
}

std::pair<int, int> SavedSize() {
    auto size = app::UserState::Load(app::UserStatePath()).GetPair(kSizeKey, 0, 1 << 20);
    if (!size) size = EarlierSize();
    if (!size) return {kDefaultWidth, kDefaultHeight};
    // The limits are applied on reading, whichever file the size came from: a stored 100 by 9000
    // opens as 240 by 8000.
    return {std::clamp(size->first, kSmallest.width, kLargest.width),
            std::clamp(size->second, kSmallest.height, kLargest.height)};
}

}  // namespace

std::string FiguresText(const Toolpath& t) {
    const std::string unit(UnitName(t.unit));
    const int decimals = t.unit == Unit::Inch ? 4 : 3;
    std::string text;
    if (t.extents.empty) {
        text = "no moves";
    } else {
        const auto span = [&](float a, float b) {
            return Fixed(a, decimals) + " .. " + Fixed(b, decimals);
        };
        text = ui::Format("X %1  Y %2  Z %3 %4", {span(t.extents.min.x, t.extents.max.x),
                                                  span(t.extents.min.y, t.extents.max.y),
                                                  span(t.extents.min.z, t.extents.max.z), unit});
    }
    // Rounded to whole seconds before it is split, so 59.6 s shows as 0:01:00 and never as
    // 0:00:60. 3725 s gives 1:02:05.
    const auto seconds = static_cast<long long>(std::llround(t.seconds));
    char clock[48];
    std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    // Lengths get fewer decimals than positions: three in inches, one otherwise.
    const int lengthDecimals = decimals == 4 ? 3 : 1;
    text += ui::Format(
        " · feed %1 %3 · rapid %2 %3 · %4",
        {Fixed(t.feedLength, lengthDecimals), Fixed(t.rapidLength, lengthDecimals), unit, clock});
    // Problems counted but not kept in the list belong to the total, so it can be larger than the
    // number of texts there are to show.
    const long long problems = static_cast<long long>(t.problems.size()) + t.problemsNotKept;
    text += problems == 0
                ? std::string(" · no problems")
                : ui::Format(" · %1 problem%2", {ui::Number(static_cast<std::int64_t>(problems)),
                                                 problems == 1 ? "" : "s"});
    return text;
}

std::string WrapText(const std::string& text, int width,
                     const std::function<int(const std::string&)>& measure) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // What is left fits as it stands, so it becomes the last line.
        if (measure(text.substr(start)) <= width) break;
        // The farthest run of spaces the line fits before; widths only grow along it.
        std::size_t end = std::string::npos, next = std::string::npos;
        for (std::size_t i = start; i < text.size(); ++i) {
            if (text[i] != ' ') continue;
            std::size_t after = i;
            while (after < text.size() && text[after] == ' ') ++after;
            // The first run of spaces is taken even when the word before it is too wide, which
            // gives that word its own line and keeps the loop moving. Later runs count only while
            // they fit: at one unit per character and width 5, "aa bb cc" breaks after "aa bb".
            const bool first = end == std::string::npos;
            if (!first && measure(text.substr(start, i - start)) > width) break;
            end = i;
            next = after;
            if (first && measure(text.substr(start, i - start)) > width) break;
            i = after - 1;
        }
        // With no space left, or only spaces after the last word, there is nowhere useful to
        // break: the rest stays whole, however wide.
        if (end == std::string::npos || next >= text.size()) break;
        out += text.substr(start, end - start) + "\n";
        start = next;
    }
    return out + text.substr(start);
}

PreviewWindow::PreviewWindow(ui::Toolkit& toolkit) : ui::Form(toolkit, kLayout) {
    ViewBox = &Get<ui::ComboBox>("ViewBox");
    FitButton = &Get<ui::Button>("FitButton");
    Figures = &Get<ui::Label>("Figures");
    view_ = std::make_unique<ToolpathView>(Get<ui::Canvas>("Canvas"));
    Canvas = view_.get();

    ViewBox->SetEditable(false);
    ViewBox->SetItems({"XY", "XZ", "YZ", "Iso"});
    ViewBox->SetItemIndex(0);
    // The figures' width is the window's; their height as many lines as they take.
    Figures->SetAutoSize(false);

    ViewBox->OnChange = [this] {
        // The index is cast straight to View, so the items above must stand in the enum's order.
        // The clamp turns an index of -1, nothing chosen, into the first view.
        Canvas->SetView(static_cast<View>(std::clamp(ViewBox->ItemIndex(), 0, 3)));
    };
    FitButton->OnClick = [this] { Canvas->Fit(); };
    OnResize = [this] { Relayout(); };
    OnClose = [this] { SaveSize(); };

    SetMinimumSize({2 * kMargin + 160, 2 * kMargin + 3 * kSpacing + 120 + 40});
    const auto [width, height] = SavedSize();
    SetClientSize(width, height);
    Relayout();
}

PreviewWindow::~PreviewWindow() {
    // Covers a window destroyed while still open. After a close that saved, SaveSize finds the
    // same size stored and writes nothing.
    SaveSize();
}

void PreviewWindow::ShowProgram(std::string_view program, const std::string& title) {
    auto path = std::make_shared<Toolpath>(Interpret(program));
    figures_ = FiguresText(*path);
    std::string problems = figures_ + "\n";
    // The tooltip lists the first 30 problems at most; the figures above them still give the full
    // count.
    for (std::size_t i = 0; i < path->problems.size() && i < 30; ++i) {
        problems += ui::Format("line %1: %2\n",
                               {ui::Number(path->problems[i].line), path->problems[i].text});
    }
    while (!problems.empty() && (problems.back() == '\n' || problems.back() == ' ')) {
        problems.pop_back();
    }
    Figures->SetToolTip(problems);
    SetCaption(title.empty() ? std::string("Toolpath") : "Toolpath - " + title);
    // Relayout's width is never negative, so -1 forces the new figures to be wrapped even though
    // the window kept its width.
    wrappedFor_ = -1;
    Relayout();
    // Last for two reasons: `path` is empty after the move, and SetToolpath fits the drawing to
    // the canvas, whose height Relayout has just settled for the new figures.
    Canvas->SetToolpath(std::move(path));
}

void PreviewWindow::Relayout() {
    const ui::Size client = ClientSize();
    const int width = std::max(0, client.width - 2 * kMargin);
    // The bar: the view's box and the fit button as wide as their texts ask, centred on one row.
    const auto asked = [](const ui::Control& c) {
        const ui::Size s = c.PreferredSize();
        return s.width > 0 && s.height > 0 ? s : ui::Size{c.Bounds().width, c.Bounds().height};
    };
    const ui::Size box = asked(*ViewBox);
    const ui::Size fit = asked(*FitButton);
    const int bar = std::max(box.height, fit.height);
    ViewBox->SetBounds({kMargin, kMargin + (bar - box.height) / 2, box.width, box.height});
    FitButton->SetBounds(
        {kMargin + box.width + kSpacing, kMargin + (bar - fit.height) / 2, fit.width, fit.height});

    // The label itself is the ruler, so the widths are those of its real font. Each measurement
    // overwrites its caption, hence the final SetCaption. A change of height alone skips all this.
    if (wrappedFor_ != width) {
        wrappedFor_ = width;
        const std::string wrapped = WrapText(figures_, width, [this](const std::string& line) {
            Figures->SetCaption(line);
            return Figures->PreferredSize().width;
        });
        Figures->SetCaption(wrapped);
    }
    const int figuresTop = kMargin + bar + kSpacing;
    // Asked only after the wrapped caption is set, since the height depends on its number of
    // lines.
    const int figuresHeight = std::max(Figures->PreferredSize().height, 1);
    Figures->SetBounds({kMargin, figuresTop, width, figuresHeight});

    const int canvasTop = figuresTop + figuresHeight + kSpacing;
    ui::Canvas& surface = Canvas->Surface();
    const ui::Rect was = surface.Bounds();
    surface.SetBounds(
        {kMargin, canvasTop, width, std::max(0, client.height - canvasTop - kMargin)});
    // Only a real change of size refits the drawing; a canvas that merely moved keeps its fit.
    if (surface.Bounds().width != was.width || surface.Bounds().height != was.height) {
        Canvas->FollowSize();
    }
}

void PreviewWindow::SaveSize() {
    const ui::Size size = ClientSize();
    const std::string path = app::UserStatePath();
    // Loaded afresh and changed in one key, so that the file's other entries are written back with
    // it. With no size stored yet the comparison below fails and the size is saved.
    app::UserState state = app::UserState::Load(path);
    if (state.GetPair(kSizeKey, 0, 1 << 20) == std::pair{size.width, size.height}) return;
    state.SetPair(kSizeKey, size.width, size.height);
    std::string error;
    // Only the size is lost, and only for the next time: the operator is not troubled.
    if (!state.Save(path, error)) std::fprintf(stderr, "ncferry-gui: %s\n", error.c_str());
}

}  // namespace ncferry::gcode
