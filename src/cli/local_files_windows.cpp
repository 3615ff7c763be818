#include "cli/local_files.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::cli {

using platform::Narrow;
using platform::Widen;

namespace {

// A search of _wfindfirst64's, ended when it goes.
class Search {
  public:
    explicit Search(intptr_t handle) : handle_(handle) {}
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() {
        if (Valid()) ::_findclose(handle_);
    }
    bool Valid() const { return handle_ != -1; }
    intptr_t Get() const { return handle_; }

  private:
    intptr_t handle_;
};

}  // namespace

LocalReader::LocalReader(const std::string& path, Only only) {
    owned_.Reset(::_wopen(Widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    fd_ = owned_.Get();
    if (fd_ < 0 || only == Only::AnyFile) return;
    // Opening waits on nothing here; NUL, CON and pipes are told apart once open.
    struct _stat64 st {};
    if (::GetFileType(HandleOf(fd_)) != FILE_TYPE_DISK || ::_fstat64(fd_, &st) != 0 ||
        (st.st_mode & _S_IFMT) != _S_IFREG) {
        owned_.Reset();
        fd_ = -1;
        notRegular_ = true;
    }
}

LocalReader::LocalReader() : fd_(0) {
    // A program or a file on stdin is bytes; text mode would eat its carriage returns.
    ::_setmode(fd_, _O_BINARY);
}

std::int64_t LocalReader::Read(void* data, std::size_t size) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int n = ::_read(fd_, data, chunk);
    // The writer of a pipe that went away has simply ended it.
    if (n < 0 && errno == EPIPE) return 0;
    return n;
}

bool LocalKindOf(const std::string& path, LocalKind& kind) {
    const std::wstring wide = Widen(path);
    struct _stat64 st {};
    if (::_wstat64(wide.c_str(), &st) != 0) return false;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
        // A symbolic link or junction to a directory is a reparse point.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        const bool link = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        kind = link ? LocalKind::LinkToDirectory : LocalKind::Directory;
    } else {
        kind = (st.st_mode & _S_IFMT) == _S_IFREG ? LocalKind::Regular : LocalKind::Other;
    }
    return true;
}

bool IsLocalDirectory(const std::string& path) {
    struct _stat64 st {};
    return ::_wstat64(Widen(path).c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool MakeLocalDirectory(const std::string& path) {
    return ::_wmkdir(Widen(path).c_str()) == 0;
}

bool ListLocalDirectory(const std::string& dir, std::vector<std::string>& names) {
    std::wstring pattern = Widen(dir);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
        pattern.back() != L':') {
        pattern += L'\\';
    }
    pattern += L'*';
    _wfinddata64_t found{};
    const Search search(::_wfindfirst64(pattern.c_str(), &found));
    if (!search.Valid()) {
        // An empty folder has no entry at all where a drive's root lacks . and ..
        return errno == ENOENT && IsLocalDirectory(dir);
    }
    do {
        const std::wstring name = found.name;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (::_wfindnext64(search.Get(), &found) == 0);
    return true;
}

void RemoveLocalFile(const std::string& path) {
    ::_wunlink(Widen(path).c_str());
}

bool WriteLocal(int fd, std::string_view data) {
    for (std::size_t at = 0; at < data.size();) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(data.size() - at, 1u << 30));
        const int n = ::_write(fd, data.data() + at, chunk);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string TemporaryPath(const std::string& name) {
    // The folder comes with its closing backslash.
    wchar_t folder[MAX_PATH + 2] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, folder);
    if (n == 0 || n > MAX_PATH + 1) return name;
    return Narrow(std::wstring(folder, n)) + name;
}

}  // namespace ncferry::cli
