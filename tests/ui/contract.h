// The window layer's contract: what every backend's controls, forms, loop and modal pieces do
// for the layer's rules to hold. Written once; each backend's test program instantiates the
// suites with a factory for its toolkit, platform and person (NCFERRY_UI_CONTRACT).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ui/controls.h"
#include "ui/person.h"
#include "ui/platform.h"
#include "ui/toolkit.h"

namespace ncferry::ui::contract {

struct Backend {
    std::unique_ptr<Toolkit> toolkit;
    Platform* platform = nullptr;  // the backend's modal pieces, answered by the person
    std::unique_ptr<testing::Person> person;
};

struct BackendFactory {
    std::string name;
    std::function<Backend()> make;
};
inline void PrintTo(const BackendFactory& factory, std::ostream* out) { *out << factory.name; }

class Contract : public ::testing::TestWithParam<BackendFactory> {
  protected:
    void SetUp() override { backend_ = GetParam().make(); }
    void TearDown() override {
        // Every modal window found its answer, and every answer its window.
        EXPECT_TRUE(backend_.person->AllAnswered());
    }

    Toolkit& Kit() { return *backend_.toolkit; }
    Platform& Plat() { return *backend_.platform; }
    testing::Person& Who() { return *backend_.person; }

    // A shown form of the table.
    std::unique_ptr<Form> Shown(const FormLayout& layout) {
        auto form = std::make_unique<Form>(Kit(), layout);
        form->Show();
        return form;
    }
    // Lets the loop run until work deferred now has run.
    void Settle() {
        bool done = false;
        Kit().Defer([&done] { done = true; });
        ASSERT_TRUE(Who().PumpUntil([&done] { return done; }));
    }

  private:
    Backend backend_;
};

// A suite each, so the figures read by subject.
class ControlContract : public Contract {};
class MemoContract : public Contract {};
class ListContract : public Contract {};
class LoopContract : public Contract {};
class FormContract : public Contract {};
class AdmissionContract : public Contract {};

inline std::string BackendName(const ::testing::TestParamInfo<BackendFactory>& info) {
    return info.param.name;
}

}  // namespace ncferry::ui::contract

// In one source of a backend's test program: every suite of the contract on that backend.
#define NCFERRY_UI_CONTRACT(factory)                                                         \
    INSTANTIATE_TEST_SUITE_P(, ControlContract, ::testing::Values(factory),                  \
                             ::ncferry::ui::contract::BackendName);                          \
    INSTANTIATE_TEST_SUITE_P(, MemoContract, ::testing::Values(factory),                     \
                             ::ncferry::ui::contract::BackendName);                          \
    INSTANTIATE_TEST_SUITE_P(, ListContract, ::testing::Values(factory),                     \
                             ::ncferry::ui::contract::BackendName);                          \
    INSTANTIATE_TEST_SUITE_P(, LoopContract, ::testing::Values(factory),                     \
                             ::ncferry::ui::contract::BackendName);                          \
    INSTANTIATE_TEST_SUITE_P(, FormContract, ::testing::Values(factory),                     \
                             ::ncferry::ui::contract::BackendName);                          \
    INSTANTIATE_TEST_SUITE_P(, AdmissionContract, ::testing::Values(factory),                \
                             ::ncferry::ui::contract::BackendName)
