// The server's wait for its links and for a request to stop: SIGINT and SIGTERM on POSIX
// (link_wait_posix.cpp), Ctrl+C, Ctrl+Break or closing the console on Windows
// (link_wait_windows.cpp). A stop is only ever seen here, so it never lands mid-reply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/server/serial_endpoint.h"
#include "sim/server/udp_endpoint.h"

namespace ncferry::sim {

// What ended a wait; all false when the time ran out.
struct LinkEvents {
    bool stop = false;
    bool udp = false;           // datagrams are waiting
    bool serial = false;        // the serial line may have bytes, or has hung up
    bool serialHungUp = false;  // the serial line reported a hang-up or an error
};

class LinkWait {
  public:
    LinkWait();
    ~LinkWait();
    LinkWait(const LinkWait&) = delete;
    LinkWait& operator=(const LinkWait&) = delete;

    // Takes the stop requests over from their default action, which would end the program
    // wherever it stands.
    bool Open(std::string& error);
    // Waits up to `timeoutMs` (-1: without end) for the links given (null: none); false with
    // `error` when the wait itself failed.
    bool Wait(const UdpEndpoint* udp, SerialEndpoint* serial, int timeoutMs, LinkEvents& events,
              std::string& error);

  private:
    // What the platform waits on besides the links: the stop signals' descriptor on POSIX; on
    // Windows the stop request's event and the event the UDP socket sets.
    struct Waitables;
    std::unique_ptr<Waitables> waitables_;
};

}  // namespace ncferry::sim
