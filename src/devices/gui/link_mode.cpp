// Switching between the serial link and the network, and the way to the address editor.
#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "devices/gui/form3.h"

namespace ncferry::app {

namespace {

// Switching links under a running exchange (one waiting on the serial link, or a DNC run on
// its thread) would send its next frame elsewhere; the buttons go back to the link in use.
// Checking the one in use again runs its handler, which is refused here as well.
bool RefusedWhileBusy(TForm1& f) {
    AppState& s = f.State();
    if (!s.gate.Busy()) return false;
    const bool net = s.CurrentLinkMode() == protocol::LinkMode::Net;
    f.RB1->SetChecked(!net);
    f.RB2->SetChecked(net);
    f.StatusBar1->SetPanelText(1, std::string(kBusyText));
    return true;
}

}  // namespace

void TForm1::RB1Click() {
    if (RefusedWhileBusy(*this)) return;
    State().SetCurrentLinkMode(protocol::LinkMode::Com);
    BitBtn9->SetEnabled(false);
    if (!State().StoreLinkMode()) Plat().ShowMessage(this, std::string(devices::kSaveErrorText));
}

void TForm1::RB2Click() {
    if (RefusedWhileBusy(*this)) return;
    State().SetCurrentLinkMode(protocol::LinkMode::Net);
    BitBtn9->SetEnabled(true);
    if (!State().StoreLinkMode()) Plat().ShowMessage(this, std::string(devices::kSaveErrorText));
}

void TForm1::BitBtn9Click() {
    Plat().ShowModal(App().Form3());
}

}  // namespace ncferry::app
