// What the window works with and what exists once for the whole run: the transaction engine,
// both links, the device table, the remote directory and the main window's shared values.
// No Qt here; the window's handlers read their controls and call into this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/exchange_gate.h"
#include "app/window_settings.h"
#include "browser/directory_state.h"
#include "browser/remote_browser.h"
#include "devices/device_table.h"
#include "dnc/nc_state.h"
#include "fileservice/file_service.h"
#include "protocol/engine.h"
#include "protocol/link.h"
#include "protocol/link_stats.h"
#include "protocol/nc_lock.h"
#include "protocol/serial_link.h"
#include "protocol/udp_link.h"

namespace ncferry::app {

// Link settings the start-up binds per link mode.
inline constexpr std::int32_t kComTimeoutMs = 600;
inline constexpr std::int32_t kNetTimeoutMs = 0;
inline constexpr std::int32_t kStartupRetries = 5;

// Set-ups of this machine that the window has no control for.
struct AppOptions {
    // Port number to device path, for --com N=PATH.
    std::vector<std::pair<int, std::string>> comPaths;
    // The NC's UDP port in place of 502, for --nc-port N.
    std::optional<std::uint16_t> ncPort;
    std::string deviceTablePath = devices::kDeviceTableFile;
    // The test peer of the diagnostic datagrams.
    std::string testPeer = "127.0.0.1";
    std::uint16_t testPeerPort = 2232;
    // --dnc: the DNC and diagnostics buttons are shown (as `dnc = on` in the settings file).
    bool dnc = false;
};

class AppState {
  public:
    explicit AppState(const AppOptions& options);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Loads and saves DeviceTable from and to the device table file.
    bool LoadTable();
    bool SaveTable();

    // Makes `id` the device every command addresses and binds the engine to the link for it,
    // with the settings of the current link mode.
    void BindDevice(std::uint8_t id);

    // Closes the port and opens it again with the given number and speed.
    bool OpenSerial(std::int32_t portNumber, std::int32_t baudIndex);

    // Makes `mode` current. The engine is given the settings of the new link at once, so the
    // next exchange runs with the time-out that link needs.
    void SetCurrentLinkMode(protocol::LinkMode mode);
    // Stores the current mode in the table and writes the table file; false when it could
    // not be written.
    bool StoreLinkMode();

    protocol::LinkMode CurrentLinkMode() const {
        return static_cast<protocol::LinkMode>(link.Mode());
    }
    std::string DeviceAddressText(int id) const { return DeviceTable.EntryText(id); }

    // Takes the lock of the NC the window works with (its link mode, device and address, or
    // its serial port), so no other program talks to it meanwhile.
    bool ClaimNc(protocol::NcLock& lock, const std::string& holder);

    protocol::TransactionEngine engine;
    // What the link went through for the window's life; the engine reports every exchange to
    // it. Touched by whichever thread exchanges (a DNC run's worker while it streams).
    protocol::LinkStats linkStats;
    protocol::SerialLink serial;
    protocol::UdpLink udp;
    protocol::Link link{serial, udp};
    // MessageBuffer and the operations built on it; shared by the window and the DNC worker.
    fileservice::FileService files{engine};
    ExchangeGate gate;
    dnc::NCStateRecord NCState;
    devices::DeviceTable DeviceTable;
    // ListingBuffer and the rows of the last listing, with the directory they belong to.
    browser::RemoteBrowser remote{files};
    browser::DirectoryState& directory = remote.State();
    std::uint8_t CurrentDeviceId = 1;
    const std::string deviceTablePath;
    const AppOptions options;
    // ncferry-gui.conf beside the device table, read once at start.
    const WindowSettings settings;

    // The DNC and diagnostics buttons are shown.
    bool DncShown() const { return options.dnc || settings.dnc; }

  private:
    void BindSettings();
};

}  // namespace ncferry::app
