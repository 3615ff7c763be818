// The contract on the Win32 backend.
#include "ui/win32/win32_backend.h"

namespace ncferry::ui::contract {

NCFERRY_UI_CONTRACT(win32::testing::Win32Backend());

}  // namespace ncferry::ui::contract
