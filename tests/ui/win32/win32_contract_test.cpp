// The window layer's contract on the Win32 backend: real windows and common controls, input
// as a person's hands make it.
#include <memory>

#include "ui/contract.h"
#include "ui/win32/win32_person.h"
#include "ui/win32/win32_toolkit.h"

namespace ncferry::ui::contract {
namespace {

BackendFactory Win32Backend() {
    return {"Win32", [] {
                Backend backend;
                auto kit = std::make_unique<win32::Win32Toolkit>();
                backend.platform = &kit->Modal();
                backend.person = std::make_unique<win32::Win32Person>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

NCFERRY_UI_CONTRACT(Win32Backend());

}  // namespace
}  // namespace ncferry::ui::contract
