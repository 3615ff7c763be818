#include "app/application.h"

#include "app/form1.h"
#include "app/form2.h"
#include "devices/gui/form3.h"

namespace ncferry::app {

Application::Application(ui::Toolkit& toolkit, ui::Platform& platform, const AppOptions& options)
    : toolkit_(toolkit), platform_(platform), state_(std::make_unique<AppState>(options)) {
    // Set from the window's thread: the serial link lets the window work while it waits here.
    state_->serial.SetMessagePump([this] { platform_.ProcessMessages(); });
}

Application::~Application() {
    form3_.reset();
    form2_.reset();
    form1_.reset();
    state_->serial.SetMessagePump(nullptr);
}

void Application::Start() {
    form1_ = std::make_unique<TForm1>(*this);
    // Its close is refused while an operation holds the input, and carried out once that
    // operation's handler has returned.
    toolkit_.SetMainForm(form1_.get());
    form1_->FormCreate(nullptr);
    form2_ = std::make_unique<TForm2>(*this);
    form3_ = std::make_unique<TForm3>(*this);
    form3_->FormCreate();
}

int RunWindow(ui::Toolkit& toolkit, ui::Platform& platform, const AppOptions& options,
              const std::function<void(const std::string& note)>& note) {
    Application app(toolkit, platform, options);
    // A settings line not understood is said; the window starts all the same.
    for (const std::string& line : app.State().settings.notes) note(line);
    app.Start();
    // The program ends with its main window.
    TForm1& form1 = app.Form1();
    const std::function<void()> formClose = form1.OnClose;
    form1.OnClose = [&toolkit, formClose] {
        if (formClose) formClose();
        toolkit.Defer([&toolkit] { toolkit.Quit(0); });
    };
    form1.Show();
    toolkit.Run();
    return 0;
}

}  // namespace ncferry::app
