// Keys between Qt and the layer.
#pragma once

#include <QString>
#include <Qt>

#include "ui/types.h"

class QKeyEvent;

namespace ncferry::ui::qt {

// What the layer hears of a key press.
KeyEvent FromQtKey(const QKeyEvent& event);

// The Qt key, the text it types and its modifiers, as the window system gives them.
struct QtKey {
    int key = 0;
    QString text;
    Qt::KeyboardModifiers modifiers;
};
QtKey ToQtKey(const KeyEvent& key);

}  // namespace ncferry::ui::qt
