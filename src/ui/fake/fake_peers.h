// The in-memory backend's peers: each keeps what its control was told, and what a person
// changed, in plain members a test may read.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/fake/fake_toolkit.h"
#include "ui/window_queue.h"

namespace ncferry::ui::fake {

// One code point off the end of a UTF-8 text, as Backspace takes it.
inline void DropLastCodePoint(std::string& text) {
    std::size_t at = text.size();
    while (at > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) break;
    }
    text.resize(at);
}

template <typename Interface>
class FakePeer : public Interface {
  public:
    FakePeer(FakeToolkit& kit, Control& control) : kit_(kit), control_(control) {}
    ~FakePeer() override { kit_.Forget(&control_); }

    void SetBounds(const Rect& r) override { bounds = r; }
    void SetVisible(bool v) override { visible = v; }
    void SetEnabled(bool e) override { enabled = e; }
    void SetFont(const Font& f) override { font = f; }
    void SetTextColor(Color c) override { color = c; }
    void SetToolTip(const std::string& text) override { toolTip = text; }
    void SetFocus() override { kit_.SetFocus(&control_); }
    bool Focused() const override { return kit_.FocusedControl() == &control_; }
    void Repaint() override { ++repaints; }
    Size PreferredSize() const override { return {bounds.width, bounds.height}; }

    Rect bounds;
    bool visible = true;
    bool enabled = true;
    Font font;
    Color color = kNoColor;
    std::string toolTip;
    int repaints = 0;

  protected:
    FakeToolkit& kit_;
    Control& control_;
};

class FakeButtonPeer final : public FakePeer<ButtonPeer> {
  public:
    using FakePeer::FakePeer;
    void SetCaption(const std::string& c) override { caption = c; }
    void SetGlyph(Glyph g) override { glyph = g; }
    void SetDefault(bool d) override { isDefault = d; }
    Size PreferredSize() const override { return FakeToolkit::TextSize(caption, font); }
    std::string caption;
    Glyph glyph = Glyph::None;
    bool isDefault = false;
};

class FakeRadioButtonPeer final : public FakePeer<RadioButtonPeer> {
  public:
    using FakePeer::FakePeer;
    void SetCaption(const std::string& c) override { caption = c; }
    void SetChecked(bool c) override { checked = c; }
    Size PreferredSize() const override { return FakeToolkit::TextSize(caption, font); }
    std::string caption;
    bool checked = false;
};

class FakeLabelPeer final : public FakePeer<LabelPeer> {
  public:
    using FakePeer::FakePeer;
    void SetCaption(const std::string& c) override { caption = c; }
    Size PreferredSize() const override { return FakeToolkit::TextSize(caption, font); }
    std::string caption;
};

class FakeEditPeer final : public FakePeer<EditPeer> {
  public:
    using FakePeer::FakePeer;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        allSelected = false;
    }
    void SetReadOnly(bool r) override { readOnly = r; }
    void SetPlaceholder(const std::string& t) override { placeholder = t; }
    void SelectAll() override { allSelected = true; }
    std::string text;
    bool readOnly = false;
    std::string placeholder;
    bool allSelected = false;  // the next typed text takes the place of all
};

class FakeComboBoxPeer final : public FakePeer<ComboBoxPeer> {
  public:
    using FakePeer::FakePeer;
    void SetItems(const std::vector<std::string>& i) override { items = i; }
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        allSelected = false;
    }
    void SetItemIndex(int index) override {
        allSelected = false;
        text = index >= 0 && index < static_cast<int>(items.size())
                   ? items[static_cast<std::size_t>(index)]
                   : std::string();
    }
    void SetEditable(bool e) override { editable = e; }
    std::vector<std::string> items;
    std::string text;
    bool editable = true;
    bool allSelected = false;  // Ctrl+A: the next typed text takes the place of all
};

class FakeListViewPeer final : public FakePeer<ListViewPeer> {
  public:
    // The geometry rows are found by: a header (report style), then rows of one height.
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 18;

    using FakePeer::FakePeer;
    void SetColumns(const std::vector<ListColumn>& c, bool icon) override {
        columns = c;
        iconStyle = icon;
    }
    void SetRows(const std::vector<ListRow>& r) override {
        rows = r;
        selected.clear();
    }
    std::vector<int> Selected() const override { return selected; }
    void SetSelected(const std::vector<int>& r) override { selected = r; }
    int RowAt(Point at) const override;
    Rect RowRect(int row) const override;

    std::vector<ListColumn> columns;
    bool iconStyle = false;
    std::vector<ListRow> rows;
    std::vector<int> selected;  // as the layer asked for them, or a person's click made them
};

class FakeListBoxPeer final : public FakePeer<ListBoxPeer> {
  public:
    static constexpr int kRowHeight = 16;
    using FakePeer::FakePeer;
    void SetItems(const std::vector<std::string>& i) override {
        items = i;
        index = -1;
    }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override { index = i; }
    std::vector<std::string> items;
    int index = -1;
};

// Holds its text as UTF-16 with "\n" for every break, as the toolkits' editors do; positions
// are indexes into it.
class FakeMemoPeer final : public FakePeer<MemoPeer> {
  public:
    static constexpr int kLineHeight = 16;
    static constexpr double kMarginWidth = 8;

    FakeMemoPeer(FakeToolkit& kit, Memo& memo) : FakePeer(kit, memo), memo_(memo) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::size_t Length() const override { return text.size(); }
    void AppendLine(const std::string& line) override;
    void AppendText(const std::string& more) override;
    void InsertAtCaret(const std::string& inserted) override;
    std::size_t SelStart() const override { return selStart; }
    std::size_t SelLength() const override { return selLength; }
    void SetSelection(std::size_t start, std::size_t length) override;
    void SetReadOnly(bool r) override { readOnly = r; }
    void SetUndoEnabled(bool u) override { undo = u; }
    void ScrollToCaret() override { ++scrolls; }
    int LineAt(Point at) const override;

    // A person's typing: what a key types, in place of the selection.
    void PersonInsert(const std::string& typed);
    void PersonBackspace();

    std::u16string text;
    std::size_t selStart = 0;
    std::size_t selLength = 0;
    bool readOnly = false;
    bool undo = true;
    int scrolls = 0;
    std::function<void()> changed;  // each change of the text, as an editor's change signal

  private:
    void Replace(std::size_t start, std::size_t length, const std::u16string& with);
    Memo& memo_;
};

class FakeProgressBarPeer final : public FakePeer<ProgressBarPeer> {
  public:
    using FakePeer::FakePeer;
    void SetRange(std::int64_t mn, std::int64_t mx) override {
        minimum = mn;
        maximum = mx;
    }
    void SetPosition(std::int64_t p) override {
        if (p == position) return;
        position = p;
        if (changed) changed(p);
    }
    std::int64_t minimum = 0;
    std::int64_t maximum = 100;
    std::int64_t position = 0;
    std::function<void(std::int64_t)> changed;  // each new value, as a bar's change signal
};

class FakeStatusBarPeer final : public FakePeer<StatusBarPeer> {
  public:
    struct Panel {
        int width = 0;
        std::string text;
        bool alarm = false;
        std::string toolTip;
    };
    using FakePeer::FakePeer;
    void SetPanels(const std::vector<int>& widths) override;
    void SetPanel(int panel, const std::string& text, bool alarm) override;
    void SetPanelToolTip(int panel, const std::string& text) override;
    std::vector<Panel> panels;
};

class FakeValueListPeer final : public FakePeer<ValueListPeer> {
  public:
    using FakePeer::FakePeer;
    void SetTitles(const std::string& k, const std::string& v) override {
        keyTitle = k;
        valueTitle = v;
    }
    void SetRows(const std::vector<ValueRow>& r) override {
        rows = r;
        editing = false;
        if (current >= static_cast<int>(rows.size())) current = -1;
    }
    std::vector<ValueRow> Rows() const override { return rows; }
    void CommitPendingEdit() override;

    // A person's keys to the cell picked last: the first text key opens its editor with
    // that key's text in place of the value, as the table's any-key trigger does; Enter
    // takes the value in, Esc drops it. `accepts` refuses a key that would spoil the value.
    void PersonKey(const KeyEvent& key, const std::function<bool(const std::string&)>& accepts);

    std::string keyTitle;
    std::string valueTitle;
    std::vector<ValueRow> rows;
    int commits = 0;
    int current = -1;  // the row whose value a person picked
    bool editing = false;
    std::string edited;  // the editor's text while editing
};

// What a paint drew, an entry a call ("line 0,0 10,10", "text 4,12 X0.000").
class FakePainter final : public Painter {
  public:
    void SetPen(Color color, double width, PenStyle style) override;
    void SetBrush(Color color) override;
    void FillRect(const Rect& rect, Color color) override;
    void DrawLine(Point from, Point to) override;
    void DrawLines(std::span<const Point> pairs) override;
    void DrawPolyline(std::span<const Point> points) override;
    void DrawRect(Point topLeft, Point bottomRight) override;
    void DrawEllipse(Point centre, double rx, double ry) override;
    void DrawText(Point baselineLeft, const std::string& text) override;
    void DrawTextCentered(const Rect& rect, const std::string& text) override;
    std::vector<std::string> calls;
};

class FakeCanvasPeer final : public FakePeer<CanvasPeer> {
  public:
    FakeCanvasPeer(FakeToolkit& kit, Canvas& canvas) : FakePeer(kit, canvas), canvas_(canvas) {}
    void SetBounds(const Rect& r) override;
    // One paint from the loop for any number of requests before it.
    void Invalidate() override;
    void Repaint() override;

    int paints = 0;
    std::vector<std::string> lastPaint;

  private:
    void PaintNow();
    Canvas& canvas_;
    bool pending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeFormPeer final : public FormPeer {
  public:
    FakeFormPeer(FakeToolkit& kit, Form& form, bool dialog)
        : dialog(dialog), kit_(kit), form_(form) {}
    ~FakeFormPeer() override { kit_.Forget(&form_); }
    void SetCaption(const std::string& c) override { caption = c; }
    void SetBounds(const Rect& r) override;
    Rect Bounds() const override { return bounds; }
    void SetMinimumSize(Size s) override { minimum = s; }
    void SetFont(const Font& f) override { font = f; }
    void SetVisible(bool visible) override;
    bool Visible() const override { return visible; }
    void Activate() override;
    // A paint of the form's own surface: at once, and after each show, from the loop (as a
    // window system paints a window it has just exposed).
    void Repaint() override;
    void SetTabOrder(const std::vector<Control*>& order) override { tabOrder = order; }
    int RunModal() override;
    void EndModal(int result) override;

    const bool dialog;
    std::string caption;
    Rect bounds;
    Size minimum;
    Font font;
    bool visible = false;
    int repaints = 0;
    int paints = 0;  // of the surface, the show's own included
    std::vector<Control*> tabOrder;

  private:
    FakeToolkit& kit_;
    Form& form_;
};

class FakeMenuPeer final : public PopupMenuPeer {
  public:
    FakeMenuPeer(FakeToolkit& kit, PopupMenu& menu) : kit_(kit), menu_(menu) {}
    ~FakeMenuPeer() override { kit_.Forget(this); }
    void SetItems(const std::vector<const MenuItem*>& i) override { items = i; }
    void Popup(Control& over, Point at) override;
    PopupMenu& Menu() const { return menu_; }

    std::vector<const MenuItem*> items;
    Control* over = nullptr;
    Point at;

  private:
    FakeToolkit& kit_;
    PopupMenu& menu_;
};

class FakeTimerPeer final : public TimerPeer {
  public:
    FakeTimerPeer(FakeToolkit& kit, Timer& timer) : kit_(kit), timer_(timer) {}
    ~FakeTimerPeer() override { kit_.StopTimer(this); }
    void Start(int intervalMs, bool singleShot) override;
    void Stop() override;
    // From the loop.
    void Fire();

    bool running = false;
    bool singleShot = false;

  private:
    FakeToolkit& kit_;
    Timer& timer_;
};

class FakeWake final : public WakePeer {
  public:
    FakeWake(FakeToolkit& kit, std::function<void()> onWake)
        : onWake(std::move(onWake)), kit_(kit) {}
    ~FakeWake() override { kit_.Forget(this); }
    void Wake() override { kit_.Woken(this); }

    const std::function<void()> onWake;
    bool woken = false;  // under the toolkit's wake mutex

  private:
    FakeToolkit& kit_;
};

// The fake peer behind a control the fake toolkit made.
template <typename Peer>
Peer& PeerOf(const Control& control) {
    return dynamic_cast<Peer&>(control.Peer());
}
inline FakeFormPeer& PeerOf(const Form& form) {
    return dynamic_cast<FakeFormPeer&>(form.Peer());
}

}  // namespace ncferry::ui::fake
