// The Qt widget behind a control or a form, for the tests only Qt can run: pictures, Qt's own
// measures, and input Qt itself handles.
#pragma once

#include <QWidget>

#include "ui/controls.h"
#include "ui/qt/native.h"

namespace ncferry::app::testing {

template <typename W = QWidget>
W* Widget(const ui::Control& control) {
    return qobject_cast<W*>(ui::qt::WidgetOf(control));
}
template <typename W = QWidget>
W* Widget(const ui::Form& form) {
    return qobject_cast<W*>(ui::qt::WidgetOf(form));
}

}  // namespace ncferry::app::testing
