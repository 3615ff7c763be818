// The NC's file system in a folder of the host: \PRG\A.CNC is ROOT/PRG/A.CNC.
//
// Every call walks from the root one component at a time and never follows a symbolic link
// (or, on Windows, any reparse point), so no NC path reaches outside the folder, whatever the
// folder holds. Files are written to a hidden temporary name beside the target and renamed
// over it, so they appear whole and at once.
#pragma once

#include <memory>
#include <string>

#include "sim/file_tree.h"

namespace ncferry::sim {

class DiskTree final : public FileTree {
  public:
    // Throws std::runtime_error when the folder cannot be opened.
    explicit DiskTree(const std::string& root);
    ~DiskTree() override;

    TreeStatus List(const NcPath& dir, std::vector<DirEntry>& out) override;
    TreeStatus ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) override;
    TreeStatus CheckWritable(const NcPath& file) override;
    TreeStatus WriteFile(const NcPath& file, std::span<const std::uint8_t> content) override;
    TreeStatus DeleteFile(const NcPath& file) override;
    TreeStatus CreateDir(const NcPath& dir) override;
    TreeStatus DeleteDir(const NcPath& dir) override;

  private:
    // The root folder as the host holds it (disk_tree_host.h).
    struct Root;
    std::unique_ptr<Root> root_;
    unsigned temporaryCounter_ = 0;
};

}  // namespace ncferry::sim
