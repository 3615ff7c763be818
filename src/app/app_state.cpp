/*
 * Ties the engine, both links and the device table together for the window's handlers. The
 * constructor only applies options and settings; loading the table, binding a device and opening
 * the port wait for later calls. BindDevice and SetCurrentLinkMode both go through BindSettings,
 * so the engine's device number and time-out follow the current device and mode.
 */
#include "app/app_state.h"

namespace ncferry::app {

AppState::AppState(const AppOptions& options)
    : deviceTablePath(options.deviceTablePath),
      options(options),
      settings(LoadWindowSettings(SettingsPathBeside(options.deviceTablePath))) {
    engine.SetObserver(&linkStats);
    for (const auto& [number, path] : options.comPaths) serial.Paths().Map(number, path);
    if (options.ncPort) udp.SetPort(*options.ncPort);
}

bool AppState::LoadTable() {
    return devices::LoadDeviceTable(DeviceTable, deviceTablePath);
}

bool AppState::SaveTable() {
    return devices::SaveDeviceTable(DeviceTable, deviceTablePath);
}

void AppState::BindDevice(std::uint8_t id) {
    CurrentDeviceId = id;
    udp.UdpSetup(DeviceAddressText(id));
    BindSettings();
    // After the settings: their first setting empties the engine's link slots.
    link.BindTo(engine);
}

// Reads the mode at the time of the call, so the mode has to be set first: before a switch to Net
// this would still bind 600 ms in place of 0.
void AppState::BindSettings() {
    if (CurrentLinkMode() == protocol::LinkMode::Net) {
        engine.SetLinkSettings(CurrentDeviceId, kNetTimeoutMs, kStartupRetries);
    } else {
        engine.SetLinkSettings(CurrentDeviceId, kComTimeoutMs, kStartupRetries);
    }
}

bool AppState::OpenSerial(std::int32_t portNumber, std::int32_t baudIndex) {
    serial.SerialSetup(portNumber, baudIndex);
    return serial.SerialOpen();
}

void AppState::SetCurrentLinkMode(protocol::LinkMode mode) {
    link.SetMode(mode);
    if (mode == protocol::LinkMode::Net) udp.UdpSetTarget(DeviceAddressText(CurrentDeviceId));
    BindSettings();
}

bool AppState::StoreLinkMode() {
    // The table in memory keeps the new mode even when the save fails.
    DeviceTable.SetStoredLinkMode(link.Mode());
    return SaveTable();
}

bool AppState::ClaimNc(protocol::NcLock& lock, const std::string& holder) {
    // A serial key holds the path, not the port number or device: two numbers mapped to one path
    // ask for the same lock.
    const std::string key =
        CurrentLinkMode() == protocol::LinkMode::Net
            ? protocol::UdpLockKey(DeviceAddressText(CurrentDeviceId),
                                   options.ncPort.value_or(protocol::kDefaultNcPort), CurrentDeviceId)
            : protocol::SerialLockKey(serial.Paths().PathOf(serial.PortNumber()));
    return lock.Acquire(key, holder, 0);
}

}  // namespace ncferry::app
