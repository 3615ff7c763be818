// The window's pictures, drawn here so the program carries no image files of its own.
#pragma once

#include <QIcon>
#include <QList>

namespace ncferry::app {

// Images of the list views, by index: directory, file, device.
inline constexpr int kDirectoryImage = 0;
inline constexpr int kFileImage = 1;
inline constexpr int kDeviceImage = 2;
QList<QIcon> MakeImageList();

// Button glyphs.
QIcon CloseGlyph();
QIcon SendGlyph();
QIcon RootGlyph();
QIcon UpGlyph();
QIcon SaveAsGlyph();
QIcon LocalSaveGlyph();

// The program's own icon, for its windows and the desktop entry.
QIcon AppIcon();

}  // namespace ncferry::app
