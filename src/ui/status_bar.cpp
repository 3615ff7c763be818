#include "ui/status_bar.h"

namespace ncferry::ui {

namespace {
const std::string kNone;
}

StatusBar::StatusBar(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::StatusBar) {}

void StatusBar::SetPanels(const std::vector<int>& widths) {
    panels_.resize(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) panels_[i].width = widths[i];
    if (!HasPeer()) return;
    peer().SetPanels(widths);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const int panel = static_cast<int>(i);
        peer().SetPanel(panel, panels_[i].text, panels_[i].alarm);
        peer().SetPanelToolTip(panel, panels_[i].toolTip);
    }
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
    Set(panel, text, false);
}

void StatusBar::SetPanelAlarm(int panel, const std::string& text) {
    Set(panel, text, true);
}

void StatusBar::Set(int panel, const std::string& text, bool alarm) {
    if (panel < 0 || panel >= PanelCount()) return;
    Panel& p = panels_[static_cast<std::size_t>(panel)];
    p.text = text;
    p.alarm = alarm;
    if (HasPeer()) peer().SetPanel(panel, text, alarm);
    if (OnPanelChanged) OnPanelChanged(panel);
}

const std::string& StatusBar::PanelText(int panel) const {
    return panel >= 0 && panel < PanelCount() ? panels_[static_cast<std::size_t>(panel)].text
                                              : kNone;
}

bool StatusBar::PanelAlarmed(int panel) const {
    return panel >= 0 && panel < PanelCount() && panels_[static_cast<std::size_t>(panel)].alarm;
}

Color StatusBar::PanelTextColor(int panel) const {
    return PanelAlarmed(panel) ? kAlarmRed : kNoColor;
}

void StatusBar::SetPanelToolTip(int panel, const std::string& text) {
    if (panel < 0 || panel >= PanelCount()) return;
    panels_[static_cast<std::size_t>(panel)].toolTip = text;
    if (HasPeer()) peer().SetPanelToolTip(panel, text);
}

const std::string& StatusBar::PanelToolTip(int panel) const {
    return panel >= 0 && panel < PanelCount() ? panels_[static_cast<std::size_t>(panel)].toolTip
                                              : kNone;
}

}  // namespace ncferry::ui
