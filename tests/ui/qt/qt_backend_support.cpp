// The contract on the Qt backend: real widgets on the offscreen platform, the real modal
// pieces, and a person whose input goes to the native windows.
#include "ui/qt/qt_backend.h"

namespace ncferry::ui::contract {
namespace {

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new qt::testing::QtEnvironment);

}  // namespace

NCFERRY_UI_CONTRACT(qt::testing::QtBackend());

}  // namespace ncferry::ui::contract
