// Static texts: a label, and the group box's frame (here only a rule across the form).
#pragma once

#include <string>

#include "ui/control.h"

namespace ncferry::ui {

class LabelPeer : public ControlPeer {
  public:
    virtual void SetCaption(const std::string& caption) = 0;
};

// A label sizes itself to its caption (auto size), keeping its height, as the design's
// labels do; the form hears of it through its layout event.
class Label final : public Control {
  public:
    Label(Form& form, std::string name, ControlKind kind = ControlKind::Label);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

  private:
    LabelPeer& peer() const { return static_cast<LabelPeer&>(Peer()); }
    void Fit();

    std::string caption_;
    bool autoSize_ = true;
};

}  // namespace ncferry::ui
