// machines: the named machines of machines.conf, and a device table turned into that text.
#include <string>
#include <utility>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/report.h"
#include "devices/device_table.h"
#include "devices/machines.h"
#include "protocol/serial_link.h"

namespace ncferry::cli {

int RunMachines(const Options& options) {
    if (!options.args.empty()) {
        const std::string& path = options.args[1];
        devices::DeviceTable table;
        if (!devices::LoadDeviceTable(table, path)) {
            Report().Complain(path + ": " + std::string(devices::kLoadErrorText), path);
            return kExitLocalFile;
        }
        // Nothing is printed from a file that is no table: half an import would pass for one.
        if (const std::string why = devices::NotADeviceTable(table); !why.empty()) {
            Report().Complain(path + ": " + why + "; nothing imported", path);
            return kExitLocalFile;
        }
        std::vector<std::string> leftOut;
        const std::string text = devices::ImportDeviceTable(table, &leftOut);
        // Entries that could not be carried over go out as notes, apart from the text; they leave
        // the exit status at success.
        for (const auto& line : leftOut) Note(path + ": left out: " + line);
        Print(text);
        if (options.json) Report().MarkJsonPrinted();  // the text is the output asked for
        return kExitOk;
    }
    const std::string path = devices::DefaultMachinesPath();
    if (path.empty()) {
        Complain("neither XDG_CONFIG_HOME nor HOME is set: no machines file to read");
        return kExitLocalFile;
    }
    const devices::MachinesFile file = devices::LoadMachines(path);
    // Complaints come first, then the machines that did load are still listed.
    for (const auto& problem : file.problems) Complain(problem);
    if (options.json) {
        json::Json list = json::Json::array();
        for (const devices::Machine& m : file.machines) {
            const bool net = m.link == protocol::LinkMode::Net;
            json::Json& o = list.emplace_back();
            o["name"] = m.name;
            o["link"] = net ? "net" : "serial";
            o["id"] = m.id;
            if (net) {
                o["address"] = m.address;
                o["port"] = m.port;
            } else {
                o["serial"] = m.serial;
                o["baud"] = protocol::BaudTable[static_cast<std::size_t>(m.baudIndex)].name;
            }
        }
        // With no machines this prints an empty array, so a script gets valid JSON either way.
        Report().PrintJson(std::move(list), json::Layout::Indented);
    } else {
        for (const auto& m : file.machines) {
            if (m.link == protocol::LinkMode::Net) {
                // Both kinds of line have four tab-separated fields: name, link, where it is
                // reached, id.
                Print(m.name + "\tnet\t" + m.address + ":" + std::to_string(m.port) + "\tid " +
                      std::to_string(m.id) + "\n");
            } else {
                Print(m.name + "\tserial\t" + m.serial + " " +
                      protocol::BaudTable[m.baudIndex].name + " baud\tid " +
                      std::to_string(m.id) + "\n");
            }
        }
        // When the file had problems, the complaints above already explain an empty list.
        if (file.machines.empty() && file.problems.empty()) {
            Note("no machines in " + path);
        }
    }
    return file.problems.empty() ? kExitOk : kExitLocalFile;
}

}  // namespace ncferry::cli
