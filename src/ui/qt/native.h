// The Qt widgets behind the layer's forms and controls, for the Qt entry point and for tests
// that give real Qt input events. Nothing else reaches through to Qt.
#pragma once

class QWidget;

namespace ncferry::ui {
class Control;
class Form;
class Toolkit;
}  // namespace ncferry::ui

namespace ncferry::ui::qt {

// The widget showing the control or the form (null for one the Qt toolkit did not make).
QWidget* WidgetOf(const Control& control);
QWidget* WidgetOf(const Form& form);

}  // namespace ncferry::ui::qt
