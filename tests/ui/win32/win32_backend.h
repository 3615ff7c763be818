// The Win32 backend for a test program: real windows and common controls (under Wine here),
// the system's modal pieces, and a person whose input is the messages a person's hands make.
#pragma once

#include <memory>

#include "ui/contract.h"
#include "ui/win32/win32_person.h"
#include "ui/win32/win32_toolkit.h"

namespace ncferry::ui::win32::testing {

inline contract::BackendFactory Win32Backend() {
    return {"Win32", [] {
                auto kit = std::make_unique<Win32Toolkit>();
                contract::Backend backend;
                backend.platform = &kit->Modal();
                backend.person = std::make_unique<Win32Person>(*kit);
                backend.toolkit = std::move(kit);
                return backend;
            }};
}

}  // namespace ncferry::ui::win32::testing
