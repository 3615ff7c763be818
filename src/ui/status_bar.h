// A status bar of fixed panels docked to the form's bottom edge; a panel's text may show in
// red as an alarm, which the next plain text takes away again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ncferry::ui {

class StatusBarPeer : public ControlPeer {
  public:
    // Panels of these widths; the last one runs on to the right end.
    virtual void SetPanels(const std::vector<int>& widths) = 0;
    virtual void SetPanel(int panel, const std::string& text, bool alarm) = 0;
    virtual void SetPanelToolTip(int panel, const std::string& text) = 0;
};

class StatusBar final : public Control {
  public:
    StatusBar(Form& form, std::string name);

    void SetPanels(const std::vector<int>& widths);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // A panel past the last is ignored.
    void SetPanelText(int panel, const std::string& text);
    void SetPanelAlarm(int panel, const std::string& text);
    const std::string& PanelText(int panel) const;
    bool PanelAlarmed(int panel) const;
    // kAlarmRed when alarmed, else kNoColor (the bar's own).
    Color PanelTextColor(int panel) const;
    void SetPanelToolTip(int panel, const std::string& text);
    const std::string& PanelToolTip(int panel) const;

    // After every change of a panel's text.
    std::function<void(int panel)> OnPanelChanged;

  private:
    struct Panel {
        int width = 0;
        std::string text;
        bool alarm = false;
        std::string toolTip;
    };
    StatusBarPeer& peer() const { return static_cast<StatusBarPeer&>(Peer()); }
    void Set(int panel, const std::string& text, bool alarm);

    std::vector<Panel> panels_;
};

}  // namespace ncferry::ui
