// What the Qt backend's own tests share: a toolkit, a person giving real input events, and
// forms of a table shown on the offscreen screen.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "ui/controls.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_person.h"
#include "ui/qt/qt_toolkit.h"

namespace ncferry::ui::qt::testing {

using ui::testing::ModalSeen;
using ui::testing::Person;

class QtBackendTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(who.AllAnswered()); }

    std::unique_ptr<Form> Shown(const FormLayout& layout) {
        auto form = std::make_unique<Form>(kit, layout);
        form->Show();
        QCoreApplication::processEvents();
        return form;
    }

    QtToolkit kit;
    QtPerson who{kit};
};

// The widget of a control as the Qt class it is.
template <typename W>
W* As(const Control& control) {
    auto* w = qobject_cast<W*>(WidgetOf(control));
    EXPECT_NE(w, nullptr) << control.Name();
    return w;
}

}  // namespace ncferry::ui::qt::testing
