/*
 * Gathers output in buffer_ and delivers it by one of three routes that Open chooses: stdout, a
 * device written directly, or a temporary file renamed over the target. Write fills the buffer,
 * and Commit must come last to flush it and finish the route. A non-empty tempPath_ means a
 * temporary file is still pending, which the destructor then removes.
 */
#include "cli/local_output.h"

#include <cerrno>
#include <cstring>

#include "cli/local_files.h"

namespace ncferry::cli {

namespace {

// Reads errno, so it has to run before another call can change it.
std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

}  // namespace

LocalOutput::~LocalOutput() {
    // Closed before removal because Windows normally refuses to delete an open file. The path
    // stays registered with signals_ until the file has been removed.
    file_.Reset();
    if (!tempPath_.empty()) {
        RemoveLocalFile(tempPath_);
        signals_.ForgetTemporary(tempPath_);
    }
}

bool LocalOutput::Open(const std::string& path, bool force, std::string& error) {
    buffer_.reserve(kLocalOutputBuffer);
    if (path == "-") {
        fd_ = StdoutFd();
        path_ = "stdout";
        toStdout_ = true;
        return true;
    }
    const Target target = LookAt(path);
    path_ = target.path;
    if (target.directory) {
        error = path + ": is a directory";
        return false;
    }
    if (target.device) {
        // /dev/null stays /dev/null, a FIFO or a pipe gets the data.
        bool plainFile = false;
        file_.Reset(OpenDevice(path_, plainFile));
        if (file_.Valid()) {
            fd_ = file_.Get();
            direct_ = true;
            return true;
        }
        if (!plainFile) {
            error = Reason(path);
            return false;
        }
        // A file after all (it could not be looked at, yet opens): the safe way below.
    }
    // Checked here because a rename needs write permission on the folder, not on the file it
    // replaces, so the system itself would not refuse.
    if (target.exists && !force && !target.writable) {
        error = path + ": its permissions do not allow writing it (--force replaces it anyway)";
        return false;
    }
    // Staying in the target's folder keeps both names on one file system, which a rename needs.
    std::string tmpl = path_ + ".ncferry-XXXXXX";
    file_.Reset(signals_.MakeTemporary(tmpl));
    if (!file_.Valid()) {
        error = Reason(path);
        return false;
    }
    fd_ = file_.Get();
    tempPath_ = tmpl;
    target_ = target;
    KeepOnNew(fd_, target_);
    return true;
}

bool LocalOutput::Write(std::span<const std::uint8_t> data, std::string& error) {
    // With 60000 bytes held, 10000 more would pass 65536, so the 60000 go out first and the 10000
    // are then held. A single piece above the limit is still stored whole.
    if (buffer_.size() + data.size() > kLocalOutputBuffer && !Flush(error)) return false;
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return true;
}

bool LocalOutput::Flush(std::string& error) {
    std::size_t at = 0;
    while (at < buffer_.size()) {
        const long n = WriteSome(fd_, buffer_.data() + at, buffer_.size() - at);
        if (n <= 0) {
            // Tested before the message is built, while the failed write's error is still current.
            brokenPipe_ = n < 0 && PipeGone();
            error = Reason(path_);
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool LocalOutput::Commit(std::string& error) {
    if (!Flush(error)) return false;
    if (!file_.Valid()) return true;
    fd_ = -1;
    if (direct_) {
        if (file_.Close()) return true;
        error = Reason(path_);
        return false;
    }
    std::string why;
    // Synced before the rename, so that a crash does not leave the target's name on data that
    // never reached the disk. The file is closed before a sync failure is reported.
    const bool synced = Sync(file_.Get(), why);
    if (!file_.Close()) {
        error = Reason(path_);
        return false;
    }
    if (!synced) {
        error = path_ + ": " + why;
        return false;
    }
    KeepBeforeRename(tempPath_, target_);
    if (!signals_.CommitTemporary(tempPath_, path_)) {
        error = path_ + ": " + RenameFailure();
        return false;
    }
    // From here the destructor has nothing to remove; after a failed rename the path stays set and
    // the file is cleaned up.
    tempPath_.clear();
    return true;
}

}  // namespace ncferry::cli
