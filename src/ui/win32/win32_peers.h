// The Win32 peers: a native window each, a child of its form's window. The form's window
// routes WM_COMMAND and WM_NOTIFY to the peer of the control that sent them; a peer that
// must see its control's own messages subclasses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/win32/win32.h"
#include "ui/win32/win32_toolkit.h"
#include "ui/window_queue.h"

namespace ncferry::ui::win32 {

// The native side every control peer shares.
class ControlWindow {
  public:
    ControlWindow(Win32Toolkit& kit, Control& control) : kit_(kit), control_(control) {}
    virtual ~ControlWindow();
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    HWND Hwnd() const { return hwnd_; }
    Control& Owner() const { return control_; }
    Win32Toolkit& Kit() const { return kit_; }
    // The peer behind a window the backend made, or null.
    static ControlWindow* From(HWND hwnd);

    // Notifications its form's window passes on.
    virtual void OnCommand(WORD /*code*/) {}
    virtual bool OnNotify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
    virtual bool OnDrawItem(DRAWITEMSTRUCT* /*item*/) { return false; }
    // The control's own messages, when subclassed: true when taken (with its result).
    virtual bool Intercept(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
        return false;
    }
    // Its colours: the brush behind its text (WM_CTLCOLOR...), or null for the system's.
    virtual HBRUSH OnColor(HDC dc);
    // The form's client area changed size.
    virtual void FormResized(int /*width*/, int /*height*/) {}

  protected:
    HWND Parent() const;
    void Create(const wchar_t* windowClass, DWORD style, DWORD exStyle = 0,
                const wchar_t* text = L"");
    void Subclass();
    // Shared ControlPeer behaviour.
    void Place(const Rect& bounds);
    void Show(bool visible);
    void Enable(bool enabled);
    void ApplyFont(const Font& font);
    void Tip(const std::string& text);
    void Focus();
    bool HasFocus() const;
    void PaintNow();
    Size TextExtent(const std::string& text) const;

    Win32Toolkit& kit_;
    Control& control_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    Color color_ = kNoColor;
    // Set while code changes the control, so its notifications are not taken for a person's.
    bool fromCode_ = false;

  private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                         DWORD_PTR data);
    bool subclassed_ = false;
};

// ControlPeer's methods on the native window; `Interface` is the kind's peer interface.
template <typename Interface>
class Peer : public Interface, public ControlWindow {
  public:
    Peer(Win32Toolkit& kit, Control& control) : ControlWindow(kit, control) {}
    void SetBounds(const Rect& bounds) override { Place(bounds); }
    void SetVisible(bool visible) override { Show(visible); }
    void SetEnabled(bool enabled) override { Enable(enabled); }
    void SetFont(const Font& font) override { ApplyFont(font); }
    void SetTextColor(Color color) override {
        color_ = color;
        if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    }
    void SetToolTip(const std::string& text) override { Tip(text); }
    void SetFocus() override { Focus(); }
    bool Focused() const override { return HasFocus(); }
    void Repaint() override { PaintNow(); }
    Size PreferredSize() const override {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
};

class ButtonWindow final : public Peer<ButtonPeer> {
  public:
    ButtonWindow(Win32Toolkit& kit, Control& control);
    ~ButtonWindow() override;
    void SetCaption(const std::string& caption) override;
    void SetGlyph(Glyph glyph) override;
    void SetDefault(bool isDefault) override;
    Size PreferredSize() const override;
    void OnCommand(WORD code) override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

  private:
    std::string caption_;
    HIMAGELIST glyph_ = nullptr;
};

class RadioWindow final : public Peer<RadioButtonPeer> {
  public:
    RadioWindow(Win32Toolkit& kit, Control& control);
    void SetCaption(const std::string& caption) override;
    void SetChecked(bool checked) override;
    Size PreferredSize() const override;
    void OnCommand(WORD code) override;

  private:
    std::string caption_;
};

class LabelWindow final : public Peer<LabelPeer> {
  public:
    LabelWindow(Win32Toolkit& kit, Control& control);
    void SetCaption(const std::string& caption) override;
    void SetBounds(const Rect& bounds) override;
    Size PreferredSize() const override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

  private:
    std::string caption_;
};

class EditWindow final : public Peer<EditPeer> {
  public:
    EditWindow(Win32Toolkit& kit, Control& control);
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void SetReadOnly(bool readOnly) override;
    void SetPlaceholder(const std::string& text) override;
    void SelectAll() override;
    void OnCommand(WORD code) override;
    HBRUSH OnColor(HDC dc) override;
};

class ComboWindow final : public Peer<ComboBoxPeer> {
  public:
    ComboWindow(Win32Toolkit& kit, Control& control);
    void SetItems(const std::vector<std::string>& items) override;
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void SetItemIndex(int index) override;
    void SetEditable(bool editable) override;
    void SetBounds(const Rect& bounds) override;
    void OnCommand(WORD code) override;
    // Shown in the box's own list, below it.
    static constexpr int kListHeight = 8 * 16 + 2;

  private:
    void Make(bool editable);
    std::vector<std::string> items_;
    int lastChosen_ = -1;
    bool editable_ = true;
};

class ListViewWindow final : public Peer<ListViewPeer> {
  public:
    ListViewWindow(Win32Toolkit& kit, Control& control);
    ~ListViewWindow() override;
    void SetColumns(const std::vector<ListColumn>& columns, bool iconStyle) override;
    void SetRows(const std::vector<ListRow>& rows) override;
    std::vector<int> Selected() const override;
    void SetSelected(const std::vector<int>& rows) override;
    int RowAt(Point at) const override;
    Rect RowRect(int row) const override;
    void SetBounds(const Rect& bounds) override;
    bool OnNotify(NMHDR* header, LRESULT& result) override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

  private:
    void FitColumns();
    std::vector<ListColumn> columns_;
    bool iconStyle_ = false;
    HIMAGELIST small_ = nullptr;
    HIMAGELIST large_ = nullptr;
};

class ListBoxWindow final : public Peer<ListBoxPeer> {
  public:
    ListBoxWindow(Win32Toolkit& kit, Control& control);
    void SetItems(const std::vector<std::string>& items) override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    void OnCommand(WORD code) override;
};

// A multi-line EDIT. It holds every line break as CR LF, two of its characters for one memo
// unit: positions are mapped through the line index at each crossing.
class MemoWindow final : public Peer<MemoPeer> {
  public:
    static constexpr int kMarginWidth = 8;

    MemoWindow(Win32Toolkit& kit, Memo& memo);
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::size_t Length() const override;
    void AppendLine(const std::string& text) override;
    void AppendText(const std::string& text) override;
    void InsertAtCaret(const std::string& text) override;
    std::size_t SelStart() const override;
    std::size_t SelLength() const override;
    void SetSelection(std::size_t start, std::size_t length) override;
    void SetReadOnly(bool readOnly) override;
    void SetUndoEnabled(bool enabled) override;
    bool UndoEnabled() const { return undo_; }
    void ScrollToCaret() override;
    int LineAt(Point at) const override;
    void OnCommand(WORD code) override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    HBRUSH OnColor(HDC dc) override;

    // Between the control's character positions and memo units.
    std::size_t UnitsOf(std::size_t position) const;
    std::size_t PositionOf(std::size_t units) const;

  private:
    void AtEnd(const std::wstring& text);
    void Changed();
    void CaretCheck(bool always);
    Memo& memo_;
    bool undo_ = true;
    bool settingText_ = false;
    bool changedWhileSetting_ = false;
    DWORD lastStart_ = 0;
    DWORD lastEnd_ = 0;
};

class ProgressWindow final : public Peer<ProgressBarPeer> {
  public:
    // The native bar holds 32 bits: wider ranges are shown scaled to this many steps.
    static constexpr int kScaledRange = 1 << 30;
    ProgressWindow(Win32Toolkit& kit, Control& control);
    void SetRange(std::int64_t minimum, std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    void SetBounds(const Rect& bounds) override;
    int NativePosition() const;

  private:
    std::int64_t min_ = 0;
    std::int64_t max_ = 100;
    int nativeMax_ = 100;
    // The quarter pixel of the bar the position last given stands at; -1: none given since
    // the range or the size changed.
    std::int64_t shownStep_ = -1;
};

class StatusWindow final : public Peer<StatusBarPeer> {
  public:
    StatusWindow(Win32Toolkit& kit, Control& control);
    ~StatusWindow() override;
    void SetBounds(const Rect& bounds) override;
    void SetPanels(const std::vector<int>& widths) override;
    void SetPanel(int panel, const std::string& text, bool alarm) override;
    void SetPanelToolTip(int panel, const std::string& text) override;
    bool OnDrawItem(DRAWITEMSTRUCT* item) override;
    void FormResized(int width, int height) override;
    // The rectangle a panel shows in, in the bar's area.
    Rect PanelRect(int panel) const;

  private:
    struct Panel {
        std::wstring text;
        bool alarm = false;
        std::wstring tip;
    };
    void Dock();
    void PlaceTips();
    std::vector<int> widths_;
    std::vector<Panel> panels_;
    int height_ = 20;
    HWND tips_ = nullptr;
};

// Keys and values in a report list; a value is edited in place by an EDIT over its cell.
class ValueListWindow final : public Peer<ValueListPeer> {
  public:
    static constexpr int kKeyWidth = 150;
    ValueListWindow(Win32Toolkit& kit, Control& control);
    ~ValueListWindow() override;
    void SetTitles(const std::string& keyTitle, const std::string& valueTitle) override;
    void SetRows(const std::vector<ValueRow>& rows) override;
    std::vector<ValueRow> Rows() const override;
    void CommitPendingEdit() override;
    void SetBounds(const Rect& bounds) override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    HWND Editor() const { return editor_; }
    int EditedRow() const { return editedRow_; }

  private:
    void BeginEdit(int row);
    void EndEdit(bool keep);
    static LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                       DWORD_PTR data);
    LRESULT Edited(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    std::vector<ValueRow> rows_;
    HWND editor_ = nullptr;
    int editedRow_ = -1;
};

class CanvasWindow final : public Peer<CanvasPeer> {
  public:
    CanvasWindow(Win32Toolkit& kit, Canvas& canvas);
    void Invalidate() override;
    void Repaint() override;
    void SetBounds(const Rect& bounds) override;
    bool Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static const wchar_t* ClassName();

  private:
    void Paint(HDC target, const RECT& area);
    Canvas& canvas_;
    Size size_;
};

class FormWindow final : public FormPeer {
  public:
    FormWindow(Win32Toolkit& kit, Form& form, bool dialog);
    ~FormWindow() override;
    void SetCaption(const std::string& caption) override;
    void SetBounds(const Rect& bounds) override;
    Rect Bounds() const override;
    void SetMinimumSize(Size size) override;
    void SetFont(const Font& font) override;
    void SetVisible(bool visible) override;
    bool Visible() const override;
    void Activate() override;
    void Repaint() override;
    void SetTabOrder(const std::vector<Control*>& order) override;
    int RunModal() override;
    void EndModal(int result) override;

    HWND Hwnd() const { return hwnd_; }
    Form& Owner() const { return form_; }
    bool InModalRun() const { return modalRuns_ > 0; }
    // The next (or previous) tab stop after the one with the focus, given the focus.
    void Tab(bool backwards);
    static const wchar_t* ClassName();
    static FormWindow* From(HWND hwnd);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  private:
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    DWORD Style() const;
    DWORD ExStyle() const;
    void FocusFirst();

    Win32Toolkit& kit_;
    Form& form_;
    const bool dialog_;
    HWND hwnd_ = nullptr;
    Size minimum_;
    Size clientSize_;
    std::vector<Control*> tabOrder_;
    HWND lastFocus_ = nullptr;
    int modalRuns_ = 0;
    bool modalEnded_ = false;
    int modalResult_ = kModalNone;
};

class MenuWindow final : public PopupMenuPeer {
  public:
    MenuWindow(Win32Toolkit& kit, PopupMenu& menu);
    ~MenuWindow() override;
    void SetItems(const std::vector<const MenuItem*>& items) override;
    void Popup(Control& over, Point at) override;
    HMENU Handle() const { return menu_; }

  private:
    Win32Toolkit& kit_;
    PopupMenu& popup_;
    HMENU menu_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TimerWindow final : public TimerPeer {
  public:
    TimerWindow(Win32Toolkit& kit, Timer& timer) : kit_(kit), timer_(timer) {}
    ~TimerWindow() override { Stop(); }
    void Start(int intervalMs, bool singleShot) override;
    void Stop() override;
    void Fire();

  private:
    Win32Toolkit& kit_;
    Timer& timer_;
    UINT_PTR id_ = 0;
    bool singleShot_ = false;
};

// Pictures drawn in code: the list views' images and the buttons' glyphs.
HIMAGELIST MakeListImages(int size);
HIMAGELIST MakeGlyph(Glyph glyph, int size);

// The peer behind a control or form this backend made.
inline HWND HwndOf(const Control& control) {
    return dynamic_cast<ControlWindow&>(control.Peer()).Hwnd();
}
inline HWND HwndOf(const Form& form) {
    return static_cast<FormWindow&>(form.Peer()).Hwnd();
}

}  // namespace ncferry::ui::win32
