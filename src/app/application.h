// The application: owns what exists once (the protocol state, the device table, the window
// state) and the three windows. The program makes one; each test makes its own. It runs on
// the toolkit it is given, with the modal pieces it is given (the toolkit's own, or a
// test's stand-in).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "ui/platform.h"
#include "ui/toolkit.h"

namespace ncferry::app {

class TForm1;
class TForm2;
class TForm3;

class Application {
  public:
    Application(ui::Toolkit& toolkit, ui::Platform& platform, const AppOptions& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the main window, whose creation runs its start-up sequence, then the save-path
    // dialog and the device table editor, both hidden.
    void Start();

    AppState& State() { return *state_; }
    ui::Toolkit& Kit() { return toolkit_; }
    ui::Platform& Plat() { return platform_; }
    TForm1& Form1() { return *form1_; }
    TForm2& Form2() { return *form2_; }
    TForm3& Form3() { return *form3_; }

  private:
    ui::Toolkit& toolkit_;
    ui::Platform& platform_;
    std::unique_ptr<AppState> state_;
    // Declared after the state: the windows go first, as they use it to the end.
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
};

// The program on either toolkit: makes the application, says each settings line it did not
// understand through `note`, starts it, shows the main window and runs the event loop until
// that window has closed. An exception out of the start-up goes to the caller, whose platform
// says it its own way.
int RunWindow(ui::Toolkit& toolkit, ui::Platform& platform, const AppOptions& options,
              const std::function<void(const std::string& note)>& note);

}  // namespace ncferry::app
