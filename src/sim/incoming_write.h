// A block write as the NC takes it: the content gathers in memory and reaches the file tree
// in one piece when the last block has come, so nobody ever sees a partial file. An abort
// block, a new header or a block out of order throws the partial content away.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/file_tree.h"
#include "sim/nc_path.h"

namespace ncferry::sim {

class IncomingWrite {
  public:
    // Starts a write of `size` bytes in `count` blocks; 0 or the exception code to answer.
    // An empty file is stored at once, since its header is its last block.
    std::uint8_t Start(const NcPath& path, std::uint32_t count, std::uint32_t size, FileTree& tree);
    // Takes data block n; 0 or the exception code to answer. The block just taken may come
    // again (its reply was lost) and is answered without being taken twice.
    std::uint8_t Take(std::uint32_t block, std::span<const std::uint8_t> data, FileTree& tree);
    void Abort();
    // Blocks of a started write still to come.
    bool UnderWay() const { return state_ == State::Receiving; }

  private:
    enum class State : std::uint8_t { Idle, Receiving, Done };

    State state_ = State::Idle;
    NcPath path_;
    std::uint32_t count_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t taken_ = 0;
    std::vector<std::uint8_t> data_;
};

}  // namespace ncferry::sim
