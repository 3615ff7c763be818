// The contract on the in-memory backend.
#include "ui/contract.h"
#include "ui/fake/fake_person.h"
#include "ui/fake/fake_toolkit.h"

namespace ncferry::ui::contract {
namespace {

BackendFactory FakeBackend() {
    return {"Fake", [] {
                auto kit = std::make_unique<fake::FakeToolkit>();
                Backend backend;
                backend.platform = &kit->Modal();
                backend.person = std::make_unique<fake::FakePerson>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

}  // namespace

NCFERRY_UI_CONTRACT(FakeBackend());

}  // namespace ncferry::ui::contract
