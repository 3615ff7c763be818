/*
 * Brings up one run's link to the NC. Open merges a named machine's settings into a copy of the
 * options, settles on UDP or serial from the options or else from the stored device table, and
 * sets up the engine before binding the links to it. Both paths then go through Claim, so the NC's
 * lock is held before the socket or serial port is opened. Each failure is reported on the spot
 * and becomes an exit status that goes straight back to the caller. TargetDevice later redirects
 * an open UDP link to another device.
 */
#include "cli/connection.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/host_address.h"
#include "devices/machines.h"

namespace ncferry::cli {

namespace {

// "COM5" names port 5 the way the window's list does; anything else is a device path.
bool ComPortNumber(const std::string& device, int& number) {
    if (device.size() < 4 || device.compare(0, 3, "COM") != 0) return false;
    const char* end = device.data() + device.size();
    const auto [ptr, ec] = std::from_chars(device.data() + 3, end, number);
    // The whole rest must be digits within range: COM5x stops short of the end and COM0 or COM300
    // falls outside, so each is taken as a device path.
    return ec == std::errc() && ptr == end && number >= 1 && number <= 255;
}

}  // namespace

int Connection::Open(const Options& given, std::function<bool()> cancelled) {
    // Stored first because Claim hands it to the lock and words its waiting note by it.
    cancelled_ = std::move(cancelled);
    Options options = given;
    if (options.machine) {
        const std::string path = devices::DefaultMachinesPath();
        const devices::MachinesFile machines = devices::LoadMachines(path);
        const devices::Machine* m = devices::FindMachine(machines, *options.machine);
        // The reasons for this very machine come first; only when there are none are the file's
        // general problems shown. A file that could not be read gives kExitLocalFile, a name that
        // is simply absent kExitUsage.
        if (!m) {
            // Why it cannot be used, as a bad configuration: the file and line of each problem.
            const std::string name = devices::EscapeControls(*options.machine);
            const std::vector<std::string> why = devices::WhyLeftOut(machines, *options.machine);
            for (const auto& problem : why) Complain(name + ": cannot be used: " + problem);
            if (!why.empty()) return kExitLocalFile;
            for (const auto& problem : machines.problems) Complain(problem);
            if (machines.unread) return kExitLocalFile;
            Complain(name + ": no such machine in " + devices::EscapeControls(path) +
                     (machines.problems.empty()
                          ? " (ncferry machines lists them)"
                          : " (its problems are above; ncferry machines lists "
                            "the machines)"));
            return kExitUsage;
        }
        // The others' problems do not change this run, but are worth mending.
        for (const auto& problem : machines.problems) Note(problem);
        // What the command line gives wins over the machine's own settings.
        if (m->link == protocol::LinkMode::Net) {
            options.net = m->address;
            if (!options.port) options.port = m->port;
        } else {
            options.serial = m->serial;
            if (!options.baudIndex) options.baudIndex = m->baudIndex;
        }
        // From here on a named machine looks like --net or --serial typed by hand, so the device
        // table is not needed to find the link.
        if (!options.id) options.id = m->id;
    }
    id_ = options.Id();
    port_ = options.Port();
    machine_ = options.machine.value_or("");
    engine_.SetObserver(&stats_);
    std::string tablePath = options.deviceTable.value_or(devices::kDeviceTableFile);
    // A table named explicitly is read even when the link is already known, since TargetDevice
    // then takes its addresses from it. The default one is read only when it has to supply the
    // link.
    if (options.deviceTable || (!options.net && !options.serial)) {
        if (!devices::LoadDeviceTable(table_, tablePath)) {
            if (options.deviceTable) {
                Complain(tablePath + ": " + std::string(devices::kLoadErrorText));
            } else {
                Complain("no -m, --net or --serial given, and ./" + tablePath +
                         " cannot be read to take the stored link from it");
            }
            return kExitLocalFile;
        }
        hasTable_ = true;
    }

    std::string serialDevice = "COM3";  // the window's design port
    if (options.net) {
        mode_ = protocol::LinkMode::Net;
        std::string error;
        const auto address = ResolveHost(*options.net, error);
        if (!address) {
            Complain(error);
            return kExitNoReply;
        }
        netAddress_ = *address;
    } else if (options.serial) {
        mode_ = protocol::LinkMode::Com;
        serialDevice = *options.serial;
    } else {
        // Reached only with a table loaded. A stored 0 keeps the COM3 default above, as no device
        // name is taken from the table.
        switch (table_.StoredLinkMode()) {
            case 0:
                mode_ = protocol::LinkMode::Com;
                break;
            case 1:
                mode_ = protocol::LinkMode::Net;
                break;
            default:
                Complain(tablePath +
                         " stores no link mode (neither Com nor Net): give --net "
                         "ADDRESS or --serial DEVICE");
                return kExitUsage;
        }
        if (mode_ == protocol::LinkMode::Net) {
            // The entry is used as it stands, without the ResolveHost step that a --net address
            // goes through.
            netAddress_ = table_.EntryText(id_);
            if (netAddress_.empty()) {
                Complain(tablePath + " holds no address for device " + std::to_string(id_) +
                         ": give --net ADDRESS");
                return kExitUsage;
            }
        }
    }

    // Settings first: their first setting empties the link slots, so the links bind after.
    engine_.SetLinkSettings(id_, mode_ == protocol::LinkMode::Com ? options.timeoutMs : 0,
                            options.retries);
    link_.SetMode(mode_);
    link_.BindTo(engine_);

    if (mode_ == protocol::LinkMode::Com) {
        return OpenSerial(serialDevice, options.BaudIndex(), options);
    }

    if (const int status = Claim(protocol::UdpLockKey(netAddress_, options.Port(), id_), options);
        status != kExitOk) {
        return status;
    }
    udp_.SetPort(options.Port());
    udp_.SetLog([](std::string_view line) { Note(std::string(line)); });
    udp_.UdpSetup(netAddress_);
    if (udp_.Socket() < 0) {
        Complain("cannot open a UDP socket");
        return kExitNoReply;
    }
    return kExitOk;
}

int Connection::Claim(const std::string& key, const Options& options) {
    std::string holder = "ncferry " + options.command;
    for (const std::string& arg : options.args) holder += " " + arg;
    // Cuts by bytes, so a long argument list may end in the middle of a name.
    if (holder.size() > 160) holder.resize(160);
    // Captures options by reference, so it must not outlive this call. The seconds are rounded
    // down: 2500 ms is shown as 2 s.
    const auto waiting = [&options, this](const std::string& owner) {
        if (!options.quiet) {
            Note("waiting up to " + std::to_string(options.waitMs / 1000) + " s for " + owner +
                 " to let go of the NC" + (cancelled_ ? " (Ctrl-C gives up)" : ""));
        }
    };
    if (lock_.Acquire(key, holder, options.waitMs, cancelled_, waiting)) return kExitOk;
    Complain(lock_.Refusal());
    // Separates a lock that another holder kept from one that failed for some other reason.
    return lock_.Busy() ? kExitBusy : kExitLocalFile;
}

int Connection::OpenSerial(const std::string& device, int baudIndex, const Options& options) {
    int port = 0;
    if (!ComPortNumber(device, port)) {
        // Set again because a rejected name can leave its number behind: COM300 has already put
        // 300 in port. The path is then mapped to port 1.
        port = 1;
        serial_.Paths().Map(port, device);
    }
    // Before the port is touched: opening it sets the line under the holder's exchange.
    serialPath_ = serial_.Paths().PathOf(port);
    if (const int status = Claim(protocol::SerialLockKey(serial_.Paths().PathOf(port)), options);
        status != kExitOk) {
        return status;
    }
    // baudIndex also picks the rate's name for the failure message below, so it must be a valid
    // index into BaudTable.
    serial_.SerialSetup(port, baudIndex);
    if (!serial_.SerialOpen()) {
        Complain("cannot open the serial port " + serial_.Paths().PathOf(port) + " at " +
                 protocol::BaudTable[baudIndex].name + " baud: " + serial_.OpenError());
        return kExitNoReply;
    }
    return kExitOk;
}

void Connection::TargetDevice(std::uint8_t id) {
    if (mode_ != protocol::LinkMode::Net) return;
    // A loaded table wins here even over a --net address; without one, each ID is sought at the
    // same address.
    udp_.UdpSetTarget(hasTable_ ? table_.EntryText(id) : netAddress_);
}

}  // namespace ncferry::cli
