/*
 * Builds the path of machines.conf from the XDG configuration folder, else from HOME, and returns
 * an empty string when neither gives an absolute folder.
 */
#include <cstdlib>
#include <string>

#include "devices/machines.h"

namespace ncferry::devices {

std::string DefaultMachinesPath() {
    const auto absolute = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] != '/') return {};
        std::string dir(value);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        // A bare root counts as unset; /home/a// becomes /home/a.
        return dir == "/" ? "" : dir;
    };
    if (std::string xdg = absolute("XDG_CONFIG_HOME"); !xdg.empty()) {
        return xdg + "/ncferry/machines.conf";
    }
    if (std::string home = absolute("HOME"); !home.empty()) {
        return home + "/.config/ncferry/machines.conf";
    }
    return {};
}

}  // namespace ncferry::devices
