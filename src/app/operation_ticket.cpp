#include "app/operation_ticket.h"

#include "app/app_state.h"
#include "app/form1.h"

namespace ncferry::app {

OperationTicket::OperationTicket(TForm1& form) : form_(form), gate_(form.State().gate) {
    if (!gate_.Entered()) return;
    if (!form.State().ClaimNc(lock_, "ncferry-gui")) return;
    form.Admission().Hold();
    // Esc stops this operation from now on, not for a press that came before it.
    form.Plat().ForgetEscape();
    entered_ = true;
}

OperationTicket::~OperationTicket() {
    if (entered_) form_.Admission().Release();
}

void OperationTicket::ShowRefusal() const {
    const std::string text = !gate_.Entered() ? std::string(kBusyText) : lock_.Refusal();
    form_.StatusBar1->SetPanelText(1, text);
}

}  // namespace ncferry::app
