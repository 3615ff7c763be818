/*
 * Finds the user's configuration folder from the environment and replaces a file as a whole. The
 * new bytes go to a temporary file in the target's own folder, are flushed, and are then renamed
 * over the target, so a reader finds the old content or the new, not a part. The first failure
 * stays in `err`, skips the flush and rename still to come, and ends with the temporary file
 * removed.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/user_state.h"
#include "protocol/unique_fd.h"

namespace ncferry::app {

namespace {

std::string AbsoluteFolder(const char* name) {
    const char* value = std::getenv(name);
    // A relative path counts as unset, since it would name a different folder with each working
    // directory.
    if (value == nullptr || value[0] != '/') return {};
    std::string dir(value);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir == "/" ? "" : dir;
}

std::string Reason(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

// The folder and those above it, as mkdir -p makes them; private to the user, as the
// configuration folders are meant to be.
bool MakeFolders(const std::string& folder, std::string& error) {
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" when `at` reaches the
    // end.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = Reason(part, errno);
        return false;
    }
    struct stat st {};
    // mkdir reports EEXIST for a plain file too, so only this check shows that a folder stands
    // there.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string UserConfigFile(std::string_view name) {
    std::string folder = AbsoluteFolder("XDG_CONFIG_HOME");
    if (folder.empty()) {
        const std::string home = AbsoluteFolder("HOME");
        if (home.empty()) return {};
        folder = home + "/.config";
    }
    return folder + "/ncferry/" + std::string(name);
}

bool ReplaceUserFile(const std::string& path, std::string_view bytes, std::string& error) {
    // A link is followed: the file it names is the one replaced, the link stays.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = target + ": not a regular file";
        return false;
    }
    const std::size_t slash = target.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(target.substr(0, slash), error)) {
        return false;
    }
    // In the same folder, because rename cannot cross file systems; mkostemp overwrites the X's
    // with the name it chose.
    std::string temporary = target + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        error = Reason(target, errno);
        return false;
    }
    int err = 0;
    // mkostemp creates the file with mode 0600; a replaced file passes on its own permission bits,
    // a new one stays private.
    if (exists) ::fchmod(fd.Get(), st.st_mode & 0777);
    for (std::size_t at = 0; err == 0 && at < bytes.size();) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in and the loop ends.
            err = n < 0 ? errno : EIO;
        } else {
            at += static_cast<std::size_t>(n);
        }
    }
    // Flushed before the rename, or a crash could leave the new name on a file whose data never
    // reached the disk.
    if (err == 0 && ::fsync(fd.Get()) != 0) err = errno;
    if (!fd.Close() && err == 0) err = errno;
    if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        error = Reason(target, err);
        return false;
    }
    return true;
}

}  // namespace ncferry::app
