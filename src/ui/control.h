// What every control of a form has: a name, a place, a face, a colour, shown or hidden,
// enabled or not, the focus. A control is a neutral object holding the rules; its backend
// peer is the toolkit's widget that shows it and reports what a person did to it.
#pragma once

#include <memory>
#include <string>

#include "ui/types.h"

namespace ncferry::ui {

class Form;

enum class ControlKind {
    Button,       // a push button, with a caption and maybe a glyph
    SpeedButton,  // a flat button beside an edit, no focus of its own
    Label,
    Edit,
    ComboBox,
    RadioButton,
    GroupBox,
    ListView,     // report style (columns) or icon style
    ListBox,
    Memo,
    ProgressBar,
    StatusBar,
    ValueList,    // a key/value table with editable values
    Canvas,
};

// The toolkit side of a control: every backend implements these for each kind.
class ControlPeer {
  public:
    virtual ~ControlPeer() = default;
    virtual void SetBounds(const Rect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetFont(const Font& font) = 0;
    virtual void SetTextColor(Color color) = 0;
    virtual void SetToolTip(const std::string& text) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // Paints the control now, not when the loop next runs.
    virtual void Repaint() = 0;
    // The size the control's content asks for in its face (a caption's width, say).
    virtual Size PreferredSize() const = 0;
};

class Control {
  public:
    Control(Form& form, std::string name, ControlKind kind);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    Form& Owner() const { return form_; }

    const Rect& Bounds() const { return bounds_; }
    void SetBounds(const Rect& bounds);
    void Move(int left, int top) { SetBounds({left, top, bounds_.width, bounds_.height}); }
    void Resize(int width, int height) { SetBounds({bounds_.left, bounds_.top, width, height}); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    const Font& GetFont() const { return font_; }
    void SetFont(const Font& font);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color color);
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(const std::string& text);

    void SetFocus();
    bool Focused() const;
    void Repaint();
    Size PreferredSize() const;

    // Whether a tab stop: the form's layout table order is the tab order.
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

    // The backend's peer, made by the toolkit when the form adds the control; the control owns
    // it. Each kind's header names the peer interface its backend implements.
    ControlPeer& Peer() const { return *peer_; }
    bool HasPeer() const { return peer_ != nullptr; }
    void Attach(std::unique_ptr<ControlPeer> peer);

  private:
    Form& form_;
    std::string name_;
    ControlKind kind_;
    Rect bounds_;
    bool visible_ = true;
    bool enabled_ = true;
    Font font_;
    Color textColor_ = kNoColor;
    std::string toolTip_;
    bool tabStop_ = true;
    std::unique_ptr<ControlPeer> peer_;
};

}  // namespace ncferry::ui
