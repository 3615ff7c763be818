#include "browser/directory_state.h"

#include <string>

#include "browser/find_last.h"
#include "protocol/nc_text.h"

namespace ncferry::browser {

namespace {

void CutUp(std::string& text) {
    const int last = FindLast(text, "\\");
    if (last < 0) return;
    text.resize(static_cast<std::size_t>(last));
    const int parent = FindLast(text, "\\");
    if (parent < 0) return;
    text.resize(static_cast<std::size_t>(parent) + 1);
}

}  // namespace

void DirectoryState::ResetToRoot() {
    command_ = kRootDirCommand;
    // One character; assigning it as a text trips a false -Wrestrict of GCC 12.
    path_.clear();
    path_.push_back('\\');
}

bool DirectoryState::SetPath(std::string_view path) {
    if (path.empty() || path.front() != '\\' || path.back() != '\\') return false;
    const std::size_t command = kRootDirCommand.size() - 1 + path.size();
    if (command > kMaxDirText || path.size() > kMaxDirText) return false;
    command_.assign(kRootDirCommand.substr(0, kRootDirCommand.size() - 1));
    command_.append(path);
    path_.assign(path);
    return true;
}

bool DirectoryState::Enter(std::string_view name) {
    // A name that ends in the first byte of a two-byte character would swallow the backslash
    // behind it, and the way up would be lost.
    std::string joined(name);
    joined.push_back('\\');
    if (!protocol::GbkEndsWith(joined, '\\')) return false;
    if (command_.size() + name.size() + 1 > kMaxDirText) return false;
    if (path_.size() + name.size() + 1 > kMaxDirText) return false;
    command_.append(name).push_back('\\');
    path_.append(name).push_back('\\');
    return true;
}

bool DirectoryState::CommandIsRoot() const {
    return command_ == kRootDirCommand;
}

void DirectoryState::CommandUp() {
    if (!CommandIsRoot()) CutUp(command_);
}

void DirectoryState::PathUp() {
    if (!PathIsRoot()) CutUp(path_);
}

void DirectoryState::Select(const DirEntry* row) {
    if (row && row->IsFile()) {
        selected_ = row->FileText();
    } else {
        selected_.clear();
    }
}

}  // namespace ncferry::browser
