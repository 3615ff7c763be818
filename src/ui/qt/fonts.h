// The layer's faces and colours on Qt. The faces keep their design names; substitutes map them
// to what this machine has (a CJK face for "宋体").
#pragma once

#include <QColor>
#include <QFont>

#include "ui/types.h"

class QWidget;

namespace ncferry::ui::qt {

// Registers the substitutes once per process; later calls do nothing.
void InstallFontSubstitutes();

// The face as Qt holds it. No face name keeps the family the widget inherits.
QFont QtFont(const Font& font);
QColor QtColor(Color color);

// A control's face: one without face, size or weight is the form's own again.
void ApplyFont(QWidget* widget, const Font& font);
// Text colour of a label, button, radio button or text field; kNoColor gives it back its own.
void ApplyTextColor(QWidget* widget, Color color);

}  // namespace ncferry::ui::qt
