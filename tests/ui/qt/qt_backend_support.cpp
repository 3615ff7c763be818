// The contract on the Qt backend: real widgets on the offscreen platform, the real modal
// pieces, and a person whose input goes to the native windows.
#include <QApplication>

#include "ui/contract.h"
#include "ui/qt/qt_person.h"
#include "ui/qt/qt_toolkit.h"

namespace ncferry::ui::contract {
namespace {

// One QApplication for the whole program, on the offscreen platform unless the caller asked
// for another.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "ui_qt_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

BackendFactory QtBackend() {
    return {"Qt", [] {
                auto kit = std::make_unique<qt::QtToolkit>();
                Backend backend;
                backend.platform = &kit->RealPlatform();
                backend.person = std::make_unique<qt::testing::QtPerson>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

}  // namespace

NCFERRY_UI_CONTRACT(QtBackend());

}  // namespace ncferry::ui::contract
