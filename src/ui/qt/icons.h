// The window's pictures, drawn here so the program carries no image files of its own.
#pragma once

#include <QIcon>
#include <QList>

#include "ui/types.h"

namespace ncferry::ui::qt {

// Images of the list views, by index (kDirectoryImage, kFileImage, kDeviceImage).
QList<QIcon> MakeImageList();

// A button's glyph; Glyph::None is no icon.
QIcon GlyphIcon(Glyph glyph);

// The program's own icon, for its windows and the desktop entry.
QIcon AppIcon();

}  // namespace ncferry::ui::qt
