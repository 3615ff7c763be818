// ncferry-gui: the window, on the Qt backend of the window layer.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <functional>
#include <string_view>

#include "app/application.h"
#include "app/form1.h"
#include "app/options.h"
#include "ui/qt/icons.h"
#include "ui/qt/qt_toolkit.h"

namespace {

// Errors that escape a handler are shown and the window goes on, as the window framework
// always did with them.
class GuiApplication final : public QApplication {
  public:
    using QApplication::QApplication;
    // Not owned: main sets it before the window runs and clears it before the toolkit is
    // destroyed.
    void SetToolkit(ncferry::ui::Toolkit* toolkit) { toolkit_ = toolkit; }

    // Qt passes the events it delivers through notify, so the catch here stops a handler's
    // exception before it unwinds into Qt's event loop, which is not made to carry one. The event
    // is then reported as not handled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Show(QString::fromLocal8Bit(e.what()).toStdString());
        } catch (...) {
            Show(std::string());
        }
        return false;
    }

  private:
    void Show(const std::string& text) {
        // The pointer is null until main sets it and again after main clears it; an error in those
        // times shows no box.
        if (toolkit_) toolkit_->RealPlatform().ErrorBox(toolkit_->MainForm(), text);
    }

    ncferry::ui::Toolkit* toolkit_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // Before the window system is asked for: the usage needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::fputs(ncferry::app::kUsage, stdout);
            return 0;
        }
    }

    GuiApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ncferry-gui"));
    // The taskbar entry carries no title of the program's own.
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("ncferry-gui"));
    QApplication::setWindowIcon(ncferry::ui::qt::AppIcon());

    std::vector<std::string> args;
    // Read from Qt rather than argv: the constructor has already taken out the options Qt handles
    // itself, such as -style, which ParseOptions would otherwise be given. Index 0 is the
    // program's name.
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    const ncferry::app::ParsedOptions parsed = ncferry::app::ParseOptions(args);
    if (std::holds_alternative<ncferry::app::ShowUsage>(parsed)) {
        std::fputs(ncferry::app::kUsage, stdout);
        return 0;
    }
    // Refused arguments go to stderr with status 2, while a request for the usage goes to stdout
    // with 0.
    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "ncferry-gui: %s\n%s", refusal->c_str(), ncferry::app::kUsage);
        return 2;
    }

    // Declared after qapp and therefore destroyed before it.
    ncferry::ui::qt::QtToolkit toolkit;
    qapp.SetToolkit(&toolkit);
    ncferry::ui::Platform& platform = toolkit.RealPlatform();
    try {
        const int status = ncferry::app::RunWindow(
            toolkit, platform, std::get<ncferry::app::AppOptions>(parsed),
            [](const std::string& note) { std::fprintf(stderr, "ncferry-gui: %s\n", note.c_str()); });
        // Cleared here and after the catch blocks, because qapp outlives the toolkit and must not
        // keep a pointer to it.
        qapp.SetToolkit(nullptr);
        return status;
    } catch (const std::exception& e) {
        platform.ErrorBox(nullptr, QString::fromLocal8Bit(e.what()).toStdString());
    } catch (...) {
        platform.ErrorBox(nullptr, std::string());
    }
    qapp.SetToolkit(nullptr);
    return 0;
}
