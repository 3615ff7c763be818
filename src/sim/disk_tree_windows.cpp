// The NC's root on a Windows disk. Win32 has no calls relative to an open folder, so each call
// builds the full path one NC name at a time and opens every folder on the way, refusing any
// reparse point (symbolic links, junctions, mount points). The folders stay open without leave
// to delete or rename them until the call is done, so none can be swapped for a link midway.
#include <windows.h>

// The tree's own DeleteFile, not the Win32 macro for DeleteFileA/W.
#undef DeleteFile

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/windows_text.h"
#include "sim/disk_tree.h"
#include "sim/disk_tree_host.h"

namespace ncferry::sim {

struct DiskTree::Root {
    std::wstring path;  // full, with the \\?\ prefix; a trailing backslash only after a drive
};

namespace {

// NC names are held in code page 936 (GBK); the host spells them in UTF-16.
constexpr UINT kNcCodePage = 936;

// Transfers are bounded by kMaxFileSize, so one call always moves a whole chunk.
constexpr DWORD kChunk = 1u << 20;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

TreeStatus FromWinError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:  // a name this file system cannot hold cannot be there
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:  // a file stands where a directory is named
            return TreeStatus::NotFound;
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return TreeStatus::NotFound;  // a link, which the NC does not see
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return TreeStatus::Exists;
        case ERROR_DIR_NOT_EMPTY:
            return TreeStatus::NotEmpty;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
        case kDiskQuotaExceeded:
            return TreeStatus::TooLarge;
        default:
            return TreeStatus::Failed;
    }
}

class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (Valid()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

// The host's spelling of an NC name; false when its bytes are no GBK text.
bool HostName(const NcName& name, std::wstring& out) {
    const std::string_view bytes = name.View();
    const int size = static_cast<int>(bytes.size());
    const int length =
        ::MultiByteToWideChar(kNcCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    out.assign(static_cast<std::size_t>(length), L'\0');
    return ::MultiByteToWideChar(kNcCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(),
                                 length) == length;
}

// A host name in the NC's code page; false when GBK cannot spell it exactly.
bool NcBytes(const wchar_t* name, std::string& out) {
    const int length = ::WideCharToMultiByte(kNcCodePage, WC_NO_BEST_FIT_CHARS, name, -1, nullptr,
                                             0, nullptr, nullptr);
    if (length <= 1) return false;
    out.assign(static_cast<std::size_t>(length), '\0');
    BOOL lossy = FALSE;
    if (::WideCharToMultiByte(kNcCodePage, WC_NO_BEST_FIT_CHARS, name, -1, out.data(), length,
                              nullptr, &lossy) != length ||
        lossy) {
        return false;
    }
    out.pop_back();  // the terminating zero
    return true;
}

// The \\?\ form takes the path as it is: no length limit, no trimming of trailing points or
// spaces, and no device names such as CON or COM1 in place of files.
std::wstring VerbatimPath(std::wstring full) {
    // "C:\" keeps its backslash: "\\?\C:" would name the volume, not its root folder.
    while (full.size() > 1 && full.back() == L'\\' && full[full.size() - 2] != L':') {
        full.pop_back();
    }
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path the system reached through `handle`, every link on the way resolved; empty when
// it cannot tell.
std::wstring FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= path.size()) {
        path.resize(length);
        length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// As the file system compares names: without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A folder reached from the root, with every folder on the way held open.
struct OpenedDir {
    std::wstring path;   // as built from the root and the NC's names
    std::wstring final;  // as the system resolved it
    std::vector<Handle> held;

    std::wstring Child(const std::wstring& name) const { return Join(path, name); }
};

// Opens the entry `name` of `dir` itself, never what a reparse point leads to: NotFound for
// a link. Windows opens the link itself under FILE_FLAG_OPEN_REPARSE_POINT and marks it;
// Wine opens through a Unix symbolic link whatever the flag says (and would delete its
// target), but then names the target as the path reached, which the last check catches.
TreeStatus OpenEntry(const OpenedDir& dir, const std::wstring& name, DWORD access, DWORD share,
                     Handle& out, BY_HANDLE_FILE_INFORMATION& info) {
    Handle entry(::CreateFileW(dir.Child(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry.Valid()) return FromWinError(::GetLastError());
    if (!::GetFileInformationByHandle(entry.Get(), &info)) return TreeStatus::Failed;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TreeStatus::NotFound;
    if (!SameName(FinalPath(entry.Get()), Join(dir.final, name))) return TreeStatus::NotFound;
    out = std::move(entry);
    return TreeStatus::Ok;
}

// Sharing everything but deletion: other programs may go on reading and writing in a folder
// on the way, but cannot move it away under the call.
constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TreeStatus OpenDir(const std::wstring& root, std::span<const NcName> parts, OpenedDir& out) {
    out.path = root;
    out.held.clear();
    // The root itself may be a link: it is the user's choice, as on POSIX.
    Handle folder(::CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES, kHoldShare, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) return FromWinError(::GetLastError());
    out.final = FinalPath(folder.Get());
    if (out.final.empty()) return TreeStatus::Failed;
    out.held.push_back(std::move(folder));
    std::wstring name;
    for (const NcName& part : parts) {
        if (!HostName(part, name)) return TreeStatus::NotFound;
        BY_HANDLE_FILE_INFORMATION info{};
        if (const TreeStatus status =
                OpenEntry(out, name, FILE_READ_ATTRIBUTES, kHoldShare, folder, info);
            status != TreeStatus::Ok) {
            return status;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return TreeStatus::NotFound;
        out.path = out.Child(name);
        out.final = Join(out.final, name);
        out.held.push_back(std::move(folder));
    }
    return TreeStatus::Ok;
}

// The folder that holds `path`'s last name, opened, and that name as the host writes it;
// `badName` when the host cannot hold the name.
TreeStatus OpenParent(const std::wstring& root, const NcPath& path, TreeStatus badName,
                      OpenedDir& dir, std::wstring& leaf) {
    if (const TreeStatus status = OpenDir(root, path.Parent(), dir); status != TreeStatus::Ok) {
        return status;
    }
    return HostName(path.Leaf(), leaf) ? TreeStatus::Ok : badName;
}

// Deletes the entry open as `entry` (opened with DELETE access), a file or an empty folder.
TreeStatus DeleteOpened(const Handle& entry) {
    // Its one member, whose name the DeleteFile macro has changed.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition,
                                        sizeof disposition)
               ? TreeStatus::Ok
               : FromWinError(::GetLastError());
}

// The kind of an entry by its attributes, a reparse point never followed.
HostKind KindOf(DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return HostKind::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HostKind::Directory : HostKind::File;
}

// The leaf's attributes without following a link; false with the error left for GetLastError.
bool LeafAttributes(const std::wstring& path, DWORD& attributes) {
    attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, content.data() + done, want, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

DiskTree::DiskTree(const std::string& root) : root_(std::make_unique<Root>()) {
    const std::wstring wide = platform::Widen(root);
    const auto fail = [&root](DWORD error) {
        throw std::runtime_error("cannot open root folder " + root + ": " +
                                 platform::SystemMessage(error));
    };
    const DWORD length = wide.empty() ? 0 : ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) fail(wide.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError());
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) fail(::GetLastError());
    full.resize(written);
    root_->path = VerbatimPath(std::move(full));
    const Handle folder(::CreateFileW(root_->path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) fail(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.Get(), &info)) fail(::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) fail(ERROR_DIRECTORY);
}

DiskTree::~DiskTree() = default;

TreeStatus DiskTree::List(const NcPath& dir, std::vector<DirEntry>& out) {
    out.clear();
    OpenedDir opened;
    if (const TreeStatus status = OpenDir(root_->path, dir.Parts(), opened);
        status != TreeStatus::Ok) {
        return status;
    }
    WIN32_FIND_DATAW item{};
    const HANDLE find =
        ::FindFirstFileExW(opened.Child(L"*").c_str(), FindExInfoBasic, &item,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? TreeStatus::Ok : FromWinError(error);
    }
    TreeStatus status = TreeStatus::Ok;
    std::string name;
    do {
        // Hidden and system files (desktop.ini, Thumbs.db) are the host's, as dot names are
        // on POSIX.
        if ((item.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
            continue;
        }
        if (!NcBytes(item.cFileName, name)) continue;
        const std::uint64_t size =
            (static_cast<std::uint64_t>(item.nFileSizeHigh) << 32) | item.nFileSizeLow;
        HostKind kind = KindOf(item.dwFileAttributes);
        // What Wine lists of a Unix symbolic link is its target's; only opening it tells.
        Handle entry;
        BY_HANDLE_FILE_INFORMATION info{};
        if (kind != HostKind::Other && !name.starts_with('.') &&
            OpenEntry(opened, item.cFileName, FILE_READ_ATTRIBUTES, kShareAll, entry, info) !=
                TreeStatus::Ok) {
            kind = HostKind::Other;
        }
        status = AddListed(name, kind, size, out);
    } while (status == TreeStatus::Ok && ::FindNextFileW(find, &item));
    ::FindClose(find);
    if (status != TreeStatus::Ok) return status;
    SortListing(out);
    return TreeStatus::Ok;
}

TreeStatus DiskTree::ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) {
    out.clear();
    OpenedDir dir;
    std::wstring leaf;
    if (const TreeStatus status = OpenParent(root_->path, file, TreeStatus::NotFound, dir, leaf);
        status != TreeStatus::Ok) {
        return status;
    }
    // Backup semantics let a directory open too, so it is told apart rather than refused.
    Handle in;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const TreeStatus status = OpenEntry(dir, leaf, GENERIC_READ, kShareAll, in, info);
        status != TreeStatus::Ok) {
        return status;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TreeStatus::WrongKind;
    if (::GetFileType(in.Get()) != FILE_TYPE_DISK) return TreeStatus::NotFound;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxFileSize) return TreeStatus::TooLarge;
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, kChunk));
        DWORD got = 0;
        if (!::ReadFile(in.Get(), out.data() + done, want, &got, nullptr)) {
            return TreeStatus::Failed;
        }
        if (got == 0) break;  // shrank under us: send what is there
        done += got;
    }
    out.resize(done);
    return TreeStatus::Ok;
}

TreeStatus DiskTree::CheckWritable(const NcPath& file) {
    OpenedDir dir;
    std::wstring leaf;
    if (const TreeStatus status = OpenParent(root_->path, file, TreeStatus::Failed, dir, leaf);
        status != TreeStatus::Ok) {
        return status;
    }
    DWORD attributes = 0;
    if (LeafAttributes(dir.Child(leaf), attributes) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return TreeStatus::WrongKind;
    }
    return TreeStatus::Ok;
}

TreeStatus DiskTree::WriteFile(const NcPath& file, std::span<const std::uint8_t> content) {
    if (content.size() > kMaxFileSize) return TreeStatus::TooLarge;
    if (const TreeStatus writable = CheckWritable(file); writable != TreeStatus::Ok)
        return writable;
    OpenedDir dir;
    std::wstring leaf;
    if (const TreeStatus status = OpenParent(root_->path, file, TreeStatus::Failed, dir, leaf);
        status != TreeStatus::Ok) {
        return status;
    }
    const std::string name =
        TemporaryName(static_cast<long>(::GetCurrentProcessId()), temporaryCounter_++);
    const std::wstring temporary = dir.Child(std::wstring(name.begin(), name.end()));
    Handle out(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Valid()) return FromWinError(::GetLastError());
    const bool written = WriteAll(out.Get(), content);
    const DWORD writeError = ::GetLastError();
    out.Close();
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        return FromWinError(writeError);
    }
    // Replacing a link renames over the link itself, as on POSIX, never through it.
    if (!::MoveFileExW(temporary.c_str(), dir.Child(leaf).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD renameError = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return FromWinError(renameError);
    }
    return TreeStatus::Ok;
}

namespace {

// Deletes the file or the empty folder `path` names through the handle whose kind was checked,
// so what is deleted is what was checked.
TreeStatus DeleteEntry(const std::wstring& root, const NcPath& path, HostKind want) {
    OpenedDir dir;
    std::wstring leaf;
    if (const TreeStatus status = OpenParent(root, path, TreeStatus::NotFound, dir, leaf);
        status != TreeStatus::Ok) {
        return status;
    }
    Handle entry;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const TreeStatus status =
            OpenEntry(dir, leaf, DELETE | FILE_READ_ATTRIBUTES, kShareAll, entry, info);
        status != TreeStatus::Ok) {
        return status;
    }
    const HostKind kind = KindOf(info.dwFileAttributes);
    if (kind != want) {
        const bool other = kind == HostKind::File || kind == HostKind::Directory;
        return other ? TreeStatus::WrongKind : TreeStatus::NotFound;
    }
    if (kind == HostKind::File && ::GetFileType(entry.Get()) != FILE_TYPE_DISK) {
        return TreeStatus::NotFound;
    }
    return DeleteOpened(entry);
}

}  // namespace

TreeStatus DiskTree::DeleteFile(const NcPath& file) {
    return DeleteEntry(root_->path, file, HostKind::File);
}

TreeStatus DiskTree::CreateDir(const NcPath& dirPath) {
    OpenedDir dir;
    std::wstring leaf;
    if (const TreeStatus status = OpenParent(root_->path, dirPath, TreeStatus::Failed, dir, leaf);
        status != TreeStatus::Ok) {
        return status;
    }
    return ::CreateDirectoryW(dir.Child(leaf).c_str(), nullptr) ? TreeStatus::Ok
                                                                : FromWinError(::GetLastError());
}

TreeStatus DiskTree::DeleteDir(const NcPath& dirPath) {
    return DeleteEntry(root_->path, dirPath, HostKind::Directory);
}

}  // namespace ncferry::sim
