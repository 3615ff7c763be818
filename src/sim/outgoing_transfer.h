// A block read as the NC serves it: the data is fixed when the first request comes, then cut
// into blocks of 246 bytes that the workstation asks for one at a time. Any block may be asked
// for again (a lost reply is asked for again), until the next first request.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/reply.h"

namespace ncferry::sim {

class OutgoingTransfer {
  public:
    // Closes the current transfer and hands out its emptied buffer for the next one's data.
    std::vector<std::uint8_t>& Begin();
    // Opens the transfer over the buffer's data and answers with its header.
    void Open(Reply& reply);
    void Close() { open_ = false; }
    // Answers block n; false when no transfer is open or it has no block n.
    bool Serve(std::uint32_t block, Reply& reply);
    // Open with blocks still to be asked for.
    bool UnderWay() const;

  private:
    std::vector<std::uint8_t> data_;
    bool open_ = false;
    std::uint32_t served_ = 0;  // the highest block asked for
};

}  // namespace ncferry::sim
