// The Qt widgets behind the layer's forms and controls, for the Qt entry point and for tests
// that give real Qt input events. Nothing else reaches through to Qt.
#pragma once

class QMenu;
class QWidget;

namespace ncferry::ui {
class Control;
class Form;
class PopupMenu;
class Toolkit;
}  // namespace ncferry::ui

namespace ncferry::ui::qt {

// The widget showing the control or the form (null for one the Qt toolkit did not make).
QWidget* WidgetOf(const Control& control);
QWidget* WidgetOf(const Form& form);
// The form a top-level widget shows, or null for a window no form of ours stands for (a
// message box, a file dialog).
Form* FormOf(const QWidget* window);
// The menu showing a popup menu, null until it first opened; its actions are the items by
// index, separators included.
QMenu* MenuOf(const PopupMenu& menu);

}  // namespace ncferry::ui::qt
