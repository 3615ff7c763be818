// The Qt backend for a test program: one QApplication for the whole program, on the offscreen
// platform unless the caller asked for another, and toolkits with their real modal pieces and
// a person whose input goes to the native windows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/contract.h"
#include "ui/qt/qt_person.h"
#include "ui/qt/qt_toolkit.h"

namespace ncferry::ui::qt::testing {

// Registered once per program (AddGlobalTestEnvironment), before any toolkit is made.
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
    char name_[16] = "ncferry-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline contract::BackendFactory QtBackend() {
    return {"Qt", [] {
                auto kit = std::make_unique<QtToolkit>();
                contract::Backend backend;
                backend.platform = &kit->RealPlatform();
                backend.person = std::make_unique<QtPerson>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

}  // namespace ncferry::ui::qt::testing
