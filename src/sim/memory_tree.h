// The NC's file system held in memory, for runs without a folder on disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "sim/file_tree.h"

namespace ncferry::sim {

// Room for all file contents together and for all entries, so that writes cannot take the
// host's memory, not even as a flood of empty files.
inline constexpr std::size_t kMemoryTreeCapacity = 256u << 20;
inline constexpr std::size_t kMemoryTreeEntries = 1u << 17;

class MemoryTree final : public FileTree {
  public:
    explicit MemoryTree(std::size_t capacity = kMemoryTreeCapacity,
                        std::size_t entries = kMemoryTreeEntries)
        : capacity_(capacity), maxEntries_(entries) {}

    TreeStatus List(const NcPath& dir, std::vector<DirEntry>& out) override;
    TreeStatus ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) override;
    TreeStatus CheckWritable(const NcPath& file) override;
    TreeStatus WriteFile(const NcPath& file, std::span<const std::uint8_t> content) override;
    TreeStatus DeleteFile(const NcPath& file) override;
    TreeStatus CreateDir(const NcPath& dir) override;
    TreeStatus DeleteDir(const NcPath& dir) override;

    // Makes this tree hold what another holds (the limits stay this tree's own).
    void CopyFrom(const MemoryTree& other);

  private:
    struct Node {
        bool directory = true;
        std::vector<std::uint8_t> data;
        std::map<std::string, std::unique_ptr<Node>, std::less<>> children;
    };

    Node* Find(std::span<const NcName> parts);
    static std::unique_ptr<Node> Clone(const Node& node);

    Node root_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::size_t maxEntries_;
    std::size_t entries_ = 0;
};

// The sample an operator meets without --root: PRG with a few short part programs, an empty
// QRX and the system file QRXROM.BIN. It replaces what the tree held.
void SeedSample(MemoryTree& tree);

}  // namespace ncferry::sim
