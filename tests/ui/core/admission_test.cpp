// The input admission's rule on its own: what a person's input may reach while held, and the
// main window's close it remembers.
#include <gtest/gtest.h>

#include "ui/input_admission.h"

namespace ncferry::ui {
namespace {

TEST(UiAdmission, WhileHeldOnlyEscAndModalWindowsAreAdmitted) {
    struct Case {
        InputTarget target;
        bool held;
        bool escape;
        bool admitted;
    };
    using T = InputTarget;
    const Case cases[] = {
        {T::MainWindow, false, false, true},   {T::MainWindow, false, true, true},
        {T::MainWindow, true, false, false},   {T::MainWindow, true, true, true},
        {T::OtherForm, false, false, true},    {T::OtherForm, false, true, true},
        {T::OtherForm, true, false, false},    {T::OtherForm, true, true, true},
        {T::ModalWindow, false, false, true},  {T::ModalWindow, false, true, true},
        {T::ModalWindow, true, false, true},   {T::ModalWindow, true, true, true},
        {T::PopupOfModal, false, false, true}, {T::PopupOfModal, false, true, true},
        {T::PopupOfModal, true, false, true},  {T::PopupOfModal, true, true, true},
        {T::Popup, false, false, true},        {T::Popup, false, true, true},
        {T::Popup, true, false, false},        {T::Popup, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(c.target) << " held "
                                        << c.held << " escape " << c.escape);
        InputAdmission admission;
        if (c.held) admission.Hold();
        EXPECT_EQ(admission.Admits(c.target, c.escape), c.admitted);
    }
}

TEST(UiAdmission, TheLastReleaseCarriesOutARefusedCloseOnce) {
    InputAdmission admission;
    int closes = 0;
    int modalCloses = 0;
    admission.deferClose = [&] { ++closes; };
    admission.closeModals = [&] { ++modalCloses; };

    EXPECT_FALSE(admission.RefuseMainClose());  // not held: the close goes on
    EXPECT_FALSE(admission.CloseRequested());
    admission.Hold();
    admission.Hold();
    EXPECT_TRUE(admission.RefuseMainClose());
    EXPECT_TRUE(admission.CloseRequested());
    EXPECT_EQ(modalCloses, 1);
    admission.Release();
    EXPECT_EQ(closes, 0);  // still held once
    admission.Release();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(admission.Held());
    EXPECT_FALSE(admission.CloseRequested());
    admission.Release();  // one too many changes nothing
    EXPECT_FALSE(admission.Held());
    EXPECT_EQ(closes, 1);

    // A close being carried out already is not carried out again.
    {
        AdmissionHold hold(admission);
        admission.RefuseMainClose();
        admission.ForgetCloseRequest();
    }
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace ncferry::ui
