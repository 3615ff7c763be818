/*
 * Opens a regular file and keeps its stamp, so that a later comparison can tell whether the file
 * was written to. Each Open starts with fresh flags, error text and stamp.
 */
#include "fileservice/local_file.h"

#include <algorithm>

#include "protocol/file_io.h"

namespace ncferry::fileservice {

namespace {

constexpr const char* kNotRegular = "not a regular file";

}  // namespace

bool LocalFile::Open(const std::string& path) {
    Close();
    missing_ = false;
    notRegular_ = false;
    error_.clear();
    bool folder = false;
    file_ = OpenForReading(path, missing_, folder, error_);
    if (folder) {
        notRegular_ = true;
        error_ = kNotRegular;
    }
    if (!file_.Valid()) return false;
    // Pipes, consoles and devices ("NUL", "COM1") are no files to send or load.
    if (!StampOf(file_.Get(), stamp_)) {
        // Close() leaves the flags and the text alone; without it IsOpen() would stay true after a
        // refusal.
        Close();
        notRegular_ = true;
        error_ = kNotRegular;
        return false;
    }
    return true;
}

void LocalFile::Close() {
    file_.Reset();
    stamp_ = {};
}

std::ptrdiff_t LocalFile::Read(void* into, std::size_t size) {
    const std::ptrdiff_t n = platform::ReadFull(file_.Get(), into, size);
    if (n < 0) error_ = platform::FileErrorText(platform::LastFileError());
    return n;
}

bool LocalFile::Changed() const {
    Stamp now{};
    return !StampOf(file_.Get(), now) || now != stamp_;
}

std::string LocalBaseName(const std::string& localPath) {
    std::string path = localPath;
    while (path.size() > 1 && IsLocalSeparator(path.back())) path.pop_back();
    const auto slash = std::find_if(path.rbegin(), path.rend(), IsLocalSeparator);
    // base() of the reverse iterator points just after the separator found: "a/b/" is first cut to
    // "a/b" and gives "b", while "/" alone gives an empty name.
    return slash == path.rend() ? path : std::string(slash.base(), path.end());
}

}  // namespace ncferry::fileservice
