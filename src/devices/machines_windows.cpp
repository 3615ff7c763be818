#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/machines.h"
#include "protocol/windows_text.h"

namespace ncferry::devices {

std::string DefaultMachinesPath() {
    // The roaming application data, where a user's settings follow them between computers.
    const wchar_t* value = ::_wgetenv(L"APPDATA");
    if (value == nullptr || !std::filesystem::path(value).is_absolute()) return {};
    std::wstring dir(value);
    while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    if (dir.empty()) return {};
    return platform::Narrow(dir) + "\\ncferry\\machines.conf";
}

}  // namespace ncferry::devices
