// The contract on the in-memory backend.
#include "ui/fake/fake_backend.h"

namespace ncferry::ui::contract {

NCFERRY_UI_CONTRACT(fake::testing::FakeBackend());

}  // namespace ncferry::ui::contract
