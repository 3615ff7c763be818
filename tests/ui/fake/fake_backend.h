// The in-memory backend for a test program: a toolkit on a virtual clock, its scripted modal
// pieces, and a person whose input passes the same admission as on the real backends.
#pragma once

#include <memory>

#include "ui/contract.h"
#include "ui/fake/fake_person.h"
#include "ui/fake/fake_toolkit.h"

namespace ncferry::ui::fake::testing {

inline contract::BackendFactory FakeBackend() {
    return {"Fake", [] {
                auto kit = std::make_unique<FakeToolkit>();
                contract::Backend backend;
                backend.platform = &kit->Modal();
                backend.person = std::make_unique<FakePerson>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

}  // namespace ncferry::ui::fake::testing
