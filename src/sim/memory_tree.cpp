/*
 * Keeps a directory tree in memory, each node owning its children by name. Operations resolve a
 * path, or its parent, through Find and answer a missing node or one of the wrong kind with a
 * status, leaving the tree as it was. Two running totals, the bytes held in files and the number
 * of entries below the root, are checked before something is added and adjusted when it goes in or
 * out. A sample tree is built once and copied into others.
 */
#include "sim/memory_tree.h"

#include <string>

namespace ncferry::sim {

// Walks down from the root one name at a time, so an empty span yields the root itself. A file in
// the middle of a path ends the walk with null, while the last node may be of either kind; callers
// check which.
MemoryTree::Node* MemoryTree::Find(std::span<const NcName> parts) {
    Node* node = &root_;
    for (const NcName& part : parts) {
        if (!node->directory) return nullptr;
        const auto it = node->children.find(part.View());
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

std::unique_ptr<MemoryTree::Node> MemoryTree::Clone(const Node& node) {
    auto copy = std::make_unique<Node>();
    copy->directory = node.directory;
    copy->data = node.data;
    for (const auto& [name, child] : node.children) {
        // The source map is visited in key order, so each child belongs at the end and the hint
        // spares a search. The recursion goes as deep as the tree.
        copy->children.emplace_hint(copy->children.end(), name, Clone(*child));
    }
    return copy;
}

void MemoryTree::CopyFrom(const MemoryTree& other) {
    if (this == &other) return;
    // The clone is complete before the old root is replaced, and both totals must come along, or
    // later limit checks would count against the wrong tree.
    root_ = std::move(*Clone(other.root_));
    used_ = other.used_;
    entries_ = other.entries_;
}

TreeStatus MemoryTree::List(const NcPath& dir, std::vector<DirEntry>& out) {
    out.clear();
    const Node* node = Find(dir.Parts());
    if (node == nullptr) return TreeStatus::NotFound;
    if (!node->directory) return TreeStatus::WrongKind;
    if (node->children.size() > kMaxListingEntries) return TreeStatus::TooLarge;
    // Two passes put directories before files, each group in the map's name order.
    for (const bool directories : {true, false}) {
        for (const auto& [name, child] : node->children) {
            if (child->directory != directories) continue;
            DirEntry entry;
            ParseNcName(name, directories ? NameKind::Directory : NameKind::File, entry.name);
            entry.attribute = directories ? kDirectoryAttribute : kFileAttribute;
            entry.size = directories ? 0 : static_cast<std::uint32_t>(child->data.size());
            out.push_back(entry);
        }
    }
    return TreeStatus::Ok;
}

TreeStatus MemoryTree::ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) {
    const Node* node = Find(file.Parts());
    if (node == nullptr) return TreeStatus::NotFound;
    if (node->directory) return TreeStatus::WrongKind;
    out.assign(node->data.begin(), node->data.end());
    return TreeStatus::Ok;
}

// A file that does not exist yet counts as writable; its parent must exist. Parent() takes one off
// the depth, so the path needs at least one component.
TreeStatus MemoryTree::CheckWritable(const NcPath& file) {
    const Node* parent = Find(file.Parent());
    if (parent == nullptr || !parent->directory) return TreeStatus::NotFound;
    const auto it = parent->children.find(file.Leaf().View());
    if (it != parent->children.end() && it->second->directory) return TreeStatus::WrongKind;
    return TreeStatus::Ok;
}

TreeStatus MemoryTree::WriteFile(const NcPath& file, std::span<const std::uint8_t> content) {
    if (const TreeStatus status = CheckWritable(file); status != TreeStatus::Ok) return status;
    Node* parent = Find(file.Parent());
    const auto it = parent->children.find(file.Leaf().View());
    const bool exists = it != parent->children.end();
    const std::size_t old = exists ? it->second->data.size() : 0;
    // The content being replaced counts as freed. With a capacity of 100, 90 used and an old file
    // of 30, a new one of 40 makes 90 - 30 + 40 = 100 and still fits.
    if (content.size() > kMaxFileSize || used_ - old + content.size() > capacity_) {
        return TreeStatus::TooLarge;
    }
    // Entry limits concern new names alone, so a file in a full directory can still be
    // overwritten.
    if (!exists && (entries_ >= maxEntries_ || parent->children.size() >= kMaxListingEntries)) {
        return TreeStatus::TooLarge;
    }
    Node& node = exists ? *it->second
                        : *parent->children
                               .emplace(std::string(file.Leaf().View()), std::make_unique<Node>())
                               .first->second;
    if (!exists) ++entries_;
    // A fresh node starts as a directory, so a new file has to clear the flag.
    node.directory = false;
    node.data.assign(content.begin(), content.end());
    used_ = used_ - old + content.size();
    return TreeStatus::Ok;
}

TreeStatus MemoryTree::DeleteFile(const NcPath& file) {
    Node* parent = Find(file.Parent());
    if (parent == nullptr || !parent->directory) return TreeStatus::NotFound;
    const auto it = parent->children.find(file.Leaf().View());
    if (it == parent->children.end()) return TreeStatus::NotFound;
    if (it->second->directory) return TreeStatus::WrongKind;
    // The size has to be read before the erase, which destroys the node.
    used_ -= it->second->data.size();
    parent->children.erase(it);
    --entries_;
    return TreeStatus::Ok;
}

TreeStatus MemoryTree::CreateDir(const NcPath& dir) {
    Node* parent = Find(dir.Parent());
    if (parent == nullptr || !parent->directory) return TreeStatus::NotFound;
    if (parent->children.contains(dir.Leaf().View())) return TreeStatus::Exists;
    if (parent->children.size() >= kMaxListingEntries || entries_ >= maxEntries_) {
        return TreeStatus::TooLarge;
    }
    parent->children.emplace(std::string(dir.Leaf().View()), std::make_unique<Node>());
    ++entries_;
    return TreeStatus::Ok;
}

TreeStatus MemoryTree::DeleteDir(const NcPath& dir) {
    Node* parent = Find(dir.Parent());
    if (parent == nullptr || !parent->directory) return TreeStatus::NotFound;
    const auto it = parent->children.find(dir.Leaf().View());
    if (it == parent->children.end()) return TreeStatus::NotFound;
    if (!it->second->directory) return TreeStatus::WrongKind;
    // Since the directory is empty, exactly one entry leaves and no file bytes have to come off
    // used_.
    if (!it->second->children.empty()) return TreeStatus::NotEmpty;
    parent->children.erase(it);
    --entries_;
    return TreeStatus::Ok;
}

namespace {

void Put(MemoryTree& tree, std::string_view path, std::string_view text) {
    NcPath parsed;
    if (!ParseFilePath(path, parsed)) return;
    tree.WriteFile(parsed, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void MakeDir(MemoryTree& tree, std::string_view path) {
    NcPath parsed;
    if (ParseSubdirPath(path, parsed)) tree.CreateDir(parsed);
}

}  // namespace

void SeedSample(MemoryTree& tree) {
    // Built once and copied: a simulator with many IDs (and a fuzzer, one per input) makes
    // one tree per NC, and parsing each sample path every time is most of that cost.
    static const MemoryTree sample = [] {
        MemoryTree built;
        MakeDir(built, "\\PRG");
        MakeDir(built, "\\QRX");
        Put(built, "\\PRG\\DROPGLUE.CNC",
            "%\r\nO1001 (DROP GLUE)\r\nG90 G54 G00 X0 Y0\r\nM03 S1200\r\nG01 Z-1.0 F300\r\n"
            "X40.0\r\nY25.0\r\nX0\r\nY0\r\nG00 Z5.0\r\nM05\r\nM30\r\n%\r\n");
        Put(built, "\\PRG\\O0001.NC",
            "%\r\nO0001 (SQUARE 50)\r\nG21 G90 G17\r\nT1 M06\r\nG00 X0 Y0 Z5.0\r\nM03 S3000\r\n"
            "G01 Z-2.0 F150\r\nG01 X50.0 F400\r\nY50.0\r\nX0\r\nY0\r\nG00 Z50.0\r\nM30\r\n%\r\n");
        Put(built, "\\PRG\\DRILL4.CNC",
            "%\r\nO2004 (DRILL 4 HOLES)\r\nG90 G54 G00 X10.0 Y10.0\r\nM03 S800\r\n"
            "G81 Z-12.0 R2.0 F120\r\nX30.0\r\nY30.0\r\nX10.0\r\nG80\r\nM05\r\nM30\r\n%\r\n");
        std::string rom(4096, '\0');
        // The step of 7 is odd, so 256 bytes in a row hold each byte value once: 3, 10, 17 and on,
        // with 255 at i = 36 and 6 at i = 37.
        for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        Put(built, "\\QRXROM.BIN", rom);
        return built;
    }();
    tree.CopyFrom(sample);
}

}  // namespace ncferry::sim
