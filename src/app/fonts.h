// The faces and colours the windows are laid out with. The faces are the original names;
// substitutes map them to what this machine has (a CJK face for "宋体").
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace ncferry::app {

inline const QColor kGreenText(0, 128, 0);
inline const QColor kBlueText(0, 0, 255);

// Registers the substitutes once per process; later calls do nothing.
void InstallFontSubstitutes();

// "宋体" at the given pixel size.
QFont SongTi(int pixelSize, bool bold = false);
// The windows' default face, "MS Sans Serif" at 11 pixels.
QFont FormFont();
QFont FormFont(int pixelSize);

// Text colour of a label, button or radio button.
void SetTextColour(QWidget* widget, const QColor& colour);
// Face and colour together, as the layout lists them.
void Style(QWidget* widget, const QFont& font, const QColor& colour);

}  // namespace ncferry::app
