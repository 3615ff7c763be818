// The restart of a broken-off DNC run asks for two things at once: the line to restart from
// (proposed: the one the NC got to) and, when the program's own plunge feed will not do, the
// feed of the plunge to the cut (empty: the program's own).
#pragma once

#include <cstdint>
#include <string>

#include "dnc/restart.h"
#include "ui/controls.h"

namespace ncferry::dnc {

// The input box's question for a safe Z before `line`, with why the plan does not know Z there.
std::string SafeZQuestion(std::int64_t line, const RestartPlan& plan);

class RestartDialog : public ui::Form {
  public:
    explicit RestartDialog(ui::Toolkit& toolkit);

    // What happened, and the question; the dialog grows to show it whole.
    void SetPrompt(const std::string& prompt);

    ui::Label* Label1;  // what happened, and the question
    ui::Edit* Edit1;    // the line
    ui::Label* Label2;
    ui::Edit* Edit2;      // the plunge feed
    ui::Button* BitBtn1;  // OK
    ui::Button* BitBtn2;  // Cancel

  private:
    void Place();
};

}  // namespace ncferry::dnc
