#include "ui/fake/fake_peers.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "ui/fake/fake_platform.h"
#include "ui/utf8.h"

namespace ncferry::ui::fake {

namespace {

// Every break a text may bring ("\r\n", "\r", "\n") is one "\n", as the toolkits' editors
// hold it.
std::u16string EditorText(const std::string& utf8) {
    const std::u16string raw = ToUtf16(utf8);
    std::u16string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\r') {
            if (i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
            out.push_back(u'\n');
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string Num(int v) {
    return std::to_string(v);
}

std::string Pt(Point p) {
    std::string out = Num(p.x);
    out += ',';
    out += Num(p.y);
    return out;
}

std::string Rgba(Color c) {
    std::string out = Num(int{c.r});
    for (const int part : {int{c.g}, int{c.b}, int{c.a}}) {
        out += ',';
        out += Num(part);
    }
    return out;
}

std::string Box(const Rect& r) {
    std::string out = Pt({double(r.left), double(r.top)});
    out += ' ';
    out += Num(r.width);
    out += 'x';
    out += Num(r.height);
    return out;
}

// Words joined by spaces, appended one by one (GCC 12 sees false overlaps in chains of +).
std::string Call(std::initializer_list<std::string_view> words) {
    std::string out;
    for (const std::string_view word : words) {
        if (!out.empty()) out += ' ';
        out.append(word);
    }
    return out;
}

}  // namespace

int FakeListViewPeer::RowAt(Point at) const {
    const int top = iconStyle ? 0 : kHeaderHeight;
    if (at.x < 0 || at.x >= bounds.width || at.y < top || at.y >= bounds.height) return -1;
    const int row = static_cast<int>((at.y - top) / kRowHeight);
    return row < static_cast<int>(rows.size()) ? row : -1;
}

Rect FakeListViewPeer::RowRect(int row) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    const int top = (iconStyle ? 0 : kHeaderHeight) + row * kRowHeight;
    // Rows below the control's height are scrolled away.
    if (top + kRowHeight > bounds.height) return {};
    return {0, top, bounds.width, kRowHeight};
}

std::string FakeMemoPeer::Text() const {
    return ToUtf8(text);
}

void FakeMemoPeer::SetText(const std::string& t) {
    text = EditorText(t);
    selStart = 0;
    selLength = 0;
    if (changed) changed();
    memo_.TextChanged();
    memo_.CaretMoved();
}

void FakeMemoPeer::AppendLine(const std::string& line) {
    std::u16string with = EditorText(line);
    if (!text.empty()) with.insert(with.begin(), u'\n');
    Replace(text.size(), 0, with);
}

void FakeMemoPeer::AppendText(const std::string& more) {
    Replace(text.size(), 0, EditorText(more));
}

void FakeMemoPeer::InsertAtCaret(const std::string& inserted) {
    const std::u16string with = EditorText(inserted);
    const std::size_t start = selStart;
    Replace(start, selLength, with);
    selStart = start + with.size();
    selLength = 0;
    memo_.CaretMoved();
}

void FakeMemoPeer::Replace(std::size_t start, std::size_t length, const std::u16string& with) {
    start = std::min(start, text.size());
    length = std::min(length, text.size() - start);
    text.replace(start, length, with);
    // A selection after the change moves with its text; one it cut into is gone.
    if (selStart >= start + length) {
        selStart = selStart - length + with.size();
    } else if (selStart + selLength > start) {
        selStart = std::min(selStart, text.size());
        selLength = 0;
    }
    if (changed) changed();
    memo_.TextChanged();
}

void FakeMemoPeer::SetSelection(std::size_t start, std::size_t length) {
    selStart = std::min(start, text.size());
    selLength = std::min(length, text.size() - selStart);
    memo_.CaretMoved();
}

int FakeMemoPeer::LineAt(Point at) const {
    if (at.y < 0 || at.y >= bounds.height) return -1;
    const int line = static_cast<int>(at.y / kLineHeight) + 1;
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), u'\n')) + 1;
    return line <= lines ? line : -1;
}

void FakeMemoPeer::PersonInsert(const std::string& typed) {
    if (readOnly) return;
    InsertAtCaret(typed);
}

void FakeMemoPeer::PersonBackspace() {
    if (readOnly) return;
    if (selLength > 0) {
        InsertAtCaret({});
        return;
    }
    if (selStart == 0) return;
    // A surrogate pair goes as one character.
    std::size_t n = 1;
    if (selStart >= 2 && text[selStart - 1] >= 0xDC00 && text[selStart - 1] <= 0xDFFF &&
        text[selStart - 2] >= 0xD800 && text[selStart - 2] <= 0xDBFF) {
        n = 2;
    }
    selStart -= n;
    selLength = n;
    InsertAtCaret({});
}

void FakeValueListPeer::CommitPendingEdit() {
    ++commits;
    if (!editing) return;
    editing = false;
    if (current >= 0 && current < static_cast<int>(rows.size())) {
        rows[static_cast<std::size_t>(current)].value = edited;
    }
}

void FakeValueListPeer::PersonKey(const KeyEvent& key,
                                  const std::function<bool(const std::string&)>& accepts) {
    if (current < 0 || current >= static_cast<int>(rows.size())) return;
    if (key.key == Key::Enter) {
        CommitPendingEdit();
        return;
    }
    if (key.key == Key::Escape) {
        editing = false;
        return;
    }
    std::string value = editing ? edited : std::string();
    if (key.key == Key::Backspace) {
        if (!editing) return;
        DropLastCodePoint(value);
    } else if (!key.text.empty() && !key.ctrl && !key.alt && key.key != Key::Tab) {
        value += key.text;
    } else {
        return;
    }
    if (accepts && !accepts(value)) return;
    editing = true;
    edited = value;
}

void FakeStatusBarPeer::SetPanels(const std::vector<int>& widths) {
    panels.resize(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) panels[i].width = widths[i];
}

void FakeStatusBarPeer::SetPanel(int panel, const std::string& text, bool alarm) {
    if (panel < 0 || panel >= static_cast<int>(panels.size())) return;
    panels[static_cast<std::size_t>(panel)].text = text;
    panels[static_cast<std::size_t>(panel)].alarm = alarm;
}

void FakeStatusBarPeer::SetPanelToolTip(int panel, const std::string& text) {
    if (panel < 0 || panel >= static_cast<int>(panels.size())) return;
    panels[static_cast<std::size_t>(panel)].toolTip = text;
}

void FakePainter::SetPen(Color c, double width, PenStyle style) {
    calls.push_back(Call({"pen", Rgba(c), Num(width), Num(static_cast<int>(style))}));
}

void FakePainter::SetBrush(Color c) {
    calls.push_back(Call({"brush", Rgba(c)}));
}

void FakePainter::FillRect(const Rect& r, Color c) {
    calls.push_back(Call({"fill", Box(r), Rgba(c)}));
}

void FakePainter::DrawLine(Point from, Point to) {
    calls.push_back(Call({"line", Pt(from), Pt(to)}));
}

void FakePainter::DrawLines(std::span<const Point> pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) DrawLine(pairs[i], pairs[i + 1]);
}

void FakePainter::DrawPolyline(std::span<const Point> points) {
    std::string call = "polyline";
    for (const Point& p : points) {
        call += ' ';
        call += Pt(p);
    }
    calls.push_back(call);
}

void FakePainter::DrawRect(Point topLeft, Point bottomRight) {
    calls.push_back(Call({"rect", Pt(topLeft), Pt(bottomRight)}));
}

void FakePainter::DrawEllipse(Point centre, double rx, double ry) {
    calls.push_back(Call({"ellipse", Pt(centre), Pt({rx, ry})}));
}

void FakePainter::DrawText(Point baselineLeft, const std::string& text) {
    calls.push_back(Call({"text", Pt(baselineLeft), text}));
}

void FakePainter::DrawTextCentered(const Rect& r, const std::string& text) {
    calls.push_back(Call({"text", Box(r), text}));
}

void FakeCanvasPeer::SetBounds(const Rect& r) {
    const bool resized = r.width != bounds.width || r.height != bounds.height;
    bounds = r;
    if (resized) canvas_.Resized();
}

void FakeCanvasPeer::Invalidate() {
    if (pending_) return;
    pending_ = true;
    kit_.Defer([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        pending_ = false;
        PaintNow();
    });
}

void FakeCanvasPeer::Repaint() {
    ++repaints;
    PaintNow();
}

void FakeCanvasPeer::PaintNow() {
    FakePainter painter;
    canvas_.Paint(painter);
    ++paints;
    lastPaint = std::move(painter.calls);
}

void FakeFormPeer::SetBounds(const Rect& r) {
    const bool resized = r.width != bounds.width || r.height != bounds.height;
    bounds = r;
    if (resized) form_.Resized();
}

void FakeFormPeer::SetVisible(bool v) {
    if (visible == v) return;
    visible = v;
    if (!v) {
        if (kit_.ActiveForm() == &form_) kit_.SetActive(nullptr);
        return;
    }
    kit_.SetActive(&form_);
    form_.Shown();
    form_.Defer([this] {
        if (!visible) return;
        ++paints;
        form_.Painted();
    });
}

void FakeFormPeer::Repaint() {
    ++repaints;
    if (!visible) return;
    ++paints;
    form_.Painted();
}

void FakeFormPeer::Activate() {
    if (visible) kit_.SetActive(&form_);
}

int FakeFormPeer::RunModal() {
    SetVisible(true);
    return kit_.Modal().RunModalForm(form_);
}

void FakeFormPeer::EndModal(int result) {
    kit_.Modal().EndModalForm(form_, result);
}

void FakeMenuPeer::Popup(Control& control, Point point) {
    over = &control;
    at = point;
    kit_.SetOpenMenu(this);
}

void FakeTimerPeer::Start(int intervalMs, bool single) {
    running = true;
    singleShot = single;
    kit_.StartTimer(this, intervalMs);
}

void FakeTimerPeer::Stop() {
    running = false;
    kit_.StopTimer(this);
}

void FakeTimerPeer::Fire() {
    if (singleShot) running = false;
    timer_.Elapsed();
}

}  // namespace ncferry::ui::fake
