// Switching between the serial link and the network, and the way to the address editor.
#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "devices/gui/form3.h"

namespace ncferry::app {

void TForm1::RB1Click() {
    State().SetCurrentLinkMode(protocol::LinkMode::Com);
    BitBtn9->setEnabled(false);
    if (!State().StoreLinkMode()) Plat().ShowMessage(this, FromUtf8(devices::kSaveErrorText));
}

void TForm1::RB2Click() {
    State().SetCurrentLinkMode(protocol::LinkMode::Net);
    BitBtn9->setEnabled(true);
    if (!State().StoreLinkMode()) Plat().ShowMessage(this, FromUtf8(devices::kSaveErrorText));
}

void TForm1::BitBtn9Click() {
    Plat().ShowModal(App().Form3());
}

}  // namespace ncferry::app
