#include "ui/input_admission.h"

#include "ui/form.h"
#include "ui/toolkit.h"

namespace ncferry::ui {

void InputAdmission::Hold() {
    ++depth_;
}

void InputAdmission::Release() {
    if (depth_ == 0) return;
    if (--depth_ > 0 || !closeRequested_) return;
    closeRequested_ = false;
    if (deferClose) {
        deferClose();
    } else if (toolkit_) {
        // Once the handler that held it has returned; the main form is asked for again then,
        // as it may be gone by that time.
        Toolkit* toolkit = toolkit_;
        toolkit->Defer([toolkit] {
            if (Form* main = toolkit->MainForm()) main->Close();
        });
    }
}

bool InputAdmission::Admits(InputTarget target, bool isEscape) const {
    if (!Held() || isEscape) return true;
    return target == InputTarget::ModalWindow || target == InputTarget::PopupOfModal;
}

bool InputAdmission::RefuseMainClose() {
    if (!Held()) return false;
    closeRequested_ = true;
    const auto close = [this] {
        // Only while the close still waits: a release in between has carried it out.
        if (Held() && closeRequested_ && closeModals) closeModals();
    };
    if (toolkit_) {
        toolkit_->Defer(close);
    } else {
        close();
    }
    return true;
}

}  // namespace ncferry::ui
