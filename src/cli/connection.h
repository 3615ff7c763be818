// One run's link to the NC: the engine, both links, the file service and the device table,
// set up from the options as the window's start-up sets up its own.
#pragma once

#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/report.h"
#include "devices/device_table.h"
#include "fileservice/file_service.h"
#include "protocol/engine.h"
#include "protocol/link.h"
#include "protocol/link_stats.h"
#include "protocol/nc_lock.h"
#include "protocol/serial_link.h"
#include "protocol/udp_link.h"

namespace ncferry::cli {

class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Chooses and opens the link; an exit status other than kExitOk after saying why on stderr.
    // `cancelled` ends a wait for another program's hold on the NC (Ctrl-C).
    int Open(const Options& options, std::function<bool()> cancelled = {});

    fileservice::FileService& Service() { return service_; }
    const devices::DeviceTable& Table() const { return table_; }
    bool HasTable() const { return hasTable_; }
    protocol::LinkMode Mode() const { return mode_; }
    std::uint8_t DeviceId() const { return id_; }
    // UdpSetTarget for `id`: its table entry when a table was read, else the --net address.
    void TargetDevice(std::uint8_t id);

    // Every exchange of the run is counted here (the tool's -v and the transfer log).
    protocol::LinkStats& Stats() { return stats_; }
    // Where the NC is, for the transfer log: the machine's name when one was named, the UDP
    // address and port, or the serial port's path.
    const std::string& MachineName() const { return machine_; }
    const std::string& Address() const { return mode_ == protocol::LinkMode::Net ? netAddress_ : serialPath_; }
    std::uint16_t Port() const { return port_; }

  private:
    int OpenSerial(const std::string& device, int baudIndex, const Options& options);
    // The NC's lock, before the first exchange and for the whole command.
    int Claim(const std::string& key, const Options& options);

    protocol::TransactionEngine engine_;
    protocol::SerialLink serial_;
    protocol::UdpLink udp_;
    protocol::Link link_{serial_, udp_};
    fileservice::FileService service_{engine_};
    devices::DeviceTable table_;
    bool hasTable_ = false;
    protocol::LinkMode mode_ = protocol::LinkMode::Com;
    std::uint8_t id_ = 1;
    std::string netAddress_;
    std::string serialPath_;
    std::string machine_;
    std::uint16_t port_ = 502;
    protocol::LinkStats stats_;
    protocol::NcLock lock_;
    std::function<bool()> cancelled_;
};


}  // namespace ncferry::cli
