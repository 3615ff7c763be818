// The Qt platform where no person is needed: the Esc key as Qt reports it, and the file
// dialogs' filters in Qt's form.
#include "ui/qt/qt_platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ncferry::app::testing {
namespace {

using ui::qt::QtNameFilters;
using ui::qt::QtPlatform;

TEST(QtPlatformEscape, IsDownWhileHeldAndCountsATapOnce) {
    QtPlatform platform;
    QWidget target;
    const auto send = [&](QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &e);
    };
    EXPECT_FALSE(platform.EscapePressed());
    send(QEvent::KeyPress);
    EXPECT_TRUE(platform.EscapePressed());
    EXPECT_TRUE(platform.EscapePressed());
    send(QEvent::KeyRelease);
    EXPECT_FALSE(platform.EscapePressed());
    // Pressed and let go between two polls.
    send(QEvent::KeyPress);
    send(QEvent::KeyRelease);
    EXPECT_TRUE(platform.EscapePressed());
    EXPECT_FALSE(platform.EscapePressed());
}

TEST(QtPlatformFilters, BecomeQtNameFilters) {
    EXPECT_EQ(QtNameFilters("*.*|*.*|*.cnc|*.cnc|*.nc|*.nc"),
              QStringLiteral("*.* (*);;*.cnc (*.cnc);;*.nc (*.nc)"));
    EXPECT_EQ(QtNameFilters("Programs|*.cnc;*.nc"), QStringLiteral("Programs (*.cnc *.nc)"));
}

}  // namespace
}  // namespace ncferry::app::testing
