// The NC's root on a Windows disk. Win32 has no calls relative to an open folder, so each call
// builds the full path one NC name at a time and opens every folder on the way, refusing any
// reparse point (symbolic links, junctions, mount points). The folders stay open without leave
// to delete or rename them until the call is done, so none can be swapped for a link midway.
#include <fcntl.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"
#include "sim/disk_tree_host.h"

namespace ncferry::sim {

namespace {

// NC names are held in code page 936 (GBK); the host spells them in UTF-16.
constexpr UINT kNcCodePage = 936;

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
    std::vector<UniqueHandle> held;

    std::wstring Child(const std::wstring& name) const { return Join(path, name); }
};

// Opens the entry `name` of `dir` itself, never what a reparse point leads to: NotFound for
// a link. Windows opens the link itself under FILE_FLAG_OPEN_REPARSE_POINT and marks it;
// Wine opens through a Unix symbolic link whatever the flag says (and would delete its
// target), but then names the target as the path reached, which the last check catches.
TreeStatus OpenEntry(const OpenedDir& dir, const std::wstring& name, DWORD access, DWORD share,
                     UniqueHandle& out, BY_HANDLE_FILE_INFORMATION& info) {
    UniqueHandle entry(::CreateFileW(dir.Child(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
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
    UniqueHandle folder(::CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES, kHoldShare, nullptr,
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

// Deletes the entry open as `entry` (opened with DELETE access), a file or an empty folder.
TreeStatus DeleteOpened(const UniqueHandle& entry) {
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

std::uint64_t SizeOf(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

struct FindCloser {
    void operator()(HANDLE find) const { ::FindClose(find); }
};

// The leaf's host name; CanName has vouched for it.
std::wstring Leaf(const NcName& name) {
    std::wstring out;
    HostName(name, out);
    return out;
}

}  // namespace

struct HostFolder::Held {
    // Of the root only its full path, with the \\?\ prefix; a trailing backslash only after
    // a drive.
    OpenedDir dir;
};

TreeStatus HostStatus(int code) {
    return FromWinError(static_cast<DWORD>(code));
}

HostFolder::HostFolder() : held_(std::make_unique<Held>()) {}
HostFolder::~HostFolder() = default;

bool HostFolder::OpenRoot(const std::string& path, std::string& why) {
    const std::wstring wide = platform::Widen(path);
    const auto fail = [&why](DWORD error) {
        why = platform::SystemMessage(error);
        return false;
    };
    const DWORD length = wide.empty() ? 0 : ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return fail(wide.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError());
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return fail(::GetLastError());
    full.resize(written);
    held_->dir.path = VerbatimPath(std::move(full));
    const UniqueHandle folder(::CreateFileW(held_->dir.path.c_str(), FILE_READ_ATTRIBUTES,
                                            kShareAll, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) return fail(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.Get(), &info)) return fail(::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(ERROR_DIRECTORY);
    return true;
}

TreeStatus HostFolder::OpenBelow(const HostFolder& root, std::span<const NcName> parts) {
    return OpenDir(root.held_->dir.path, parts, held_->dir);
}

bool HostFolder::CanName(const NcName& name) {
    std::wstring spelt;
    return HostName(name, spelt);
}

TreeStatus HostFolder::Each(const EachEntry& each) const {
    const OpenedDir& dir = held_->dir;
    WIN32_FIND_DATAW item{};
    const HANDLE first =
        ::FindFirstFileExW(dir.Child(L"*").c_str(), FindExInfoBasic, &item, FindExSearchNameMatch,
                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? TreeStatus::Ok : FromWinError(error);
    }
    const std::unique_ptr<void, FindCloser> find(first);
    std::string name;
    do {
        // Hidden and system files (desktop.ini, Thumbs.db) are the host's, as dot names are
        // on POSIX.
        if ((item.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
            continue;
        }
        if (!NcBytes(item.cFileName, name)) continue;
        HostKind kind = KindOf(item.dwFileAttributes);
        // What Wine lists of a Unix symbolic link is its target's; only opening it tells.
        UniqueHandle entry;
        BY_HANDLE_FILE_INFORMATION info{};
        if (kind != HostKind::Other && !name.starts_with('.') &&
            OpenEntry(dir, item.cFileName, FILE_READ_ATTRIBUTES, kShareAll, entry, info) !=
                TreeStatus::Ok) {
            kind = HostKind::Other;
        }
        if (!each(name, kind, SizeOf(item.nFileSizeHigh, item.nFileSizeLow))) break;
    } while (::FindNextFileW(first, &item));
    return TreeStatus::Ok;
}

// By its attributes, as the system gives them for a link itself.
bool HostFolder::HoldsFolder(const NcName& name) const {
    const DWORD attributes = ::GetFileAttributesW(held_->dir.Child(Leaf(name)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Backup semantics let a directory open too, so it is told apart rather than refused.
TreeStatus HostFolder::OpenForReading(const NcName& name, UniqueFd& file, HostKind& kind,
                                      std::uint64_t& size) const {
    UniqueHandle in;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const TreeStatus status =
            OpenEntry(held_->dir, Leaf(name), GENERIC_READ, kShareAll, in, info);
        status != TreeStatus::Ok) {
        return status;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    kind = folder ? HostKind::Directory
                  : (::GetFileType(in.Get()) == FILE_TYPE_DISK ? HostKind::File : HostKind::Other);
    size = SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
    file = DescriptorOf(std::move(in), _O_RDONLY | _O_BINARY);
    return file.Valid() ? TreeStatus::Ok : TreeStatus::Failed;
}

TreeStatus HostFolder::CreateNew(const std::string& name, UniqueFd& file) const {
    UniqueHandle out(::CreateFileW(held_->dir.Child(platform::Widen(name)).c_str(), GENERIC_WRITE,
                                   0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Valid()) return FromWinError(::GetLastError());
    file = DescriptorOf(std::move(out), _O_WRONLY | _O_BINARY);
    return file.Valid() ? TreeStatus::Ok : TreeStatus::Failed;
}

void HostFolder::Remove(const std::string& name) const {
    ::DeleteFileW(held_->dir.Child(platform::Widen(name)).c_str());
}

// Replacing a link renames over the link itself, as on POSIX, never through it.
TreeStatus HostFolder::RenameOver(const std::string& from, const NcName& to) const {
    const OpenedDir& dir = held_->dir;
    return ::MoveFileExW(dir.Child(platform::Widen(from)).c_str(), dir.Child(Leaf(to)).c_str(),
                         MOVEFILE_REPLACE_EXISTING)
               ? TreeStatus::Ok
               : FromWinError(::GetLastError());
}

TreeStatus HostFolder::MakeFolder(const NcName& name) const {
    return ::CreateDirectoryW(held_->dir.Child(Leaf(name)).c_str(), nullptr)
               ? TreeStatus::Ok
               : FromWinError(::GetLastError());
}

// Through the handle whose kind was checked, so that what is deleted is what was checked.
TreeStatus HostFolder::Delete(const NcName& name,
                              const std::function<TreeStatus(HostKind)>& allow) const {
    UniqueHandle entry;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const TreeStatus status = OpenEntry(held_->dir, Leaf(name), DELETE | FILE_READ_ATTRIBUTES,
                                            kShareAll, entry, info);
        status != TreeStatus::Ok) {
        return status;
    }
    const HostKind kind = KindOf(info.dwFileAttributes);
    if (const TreeStatus allowed = allow(kind); allowed != TreeStatus::Ok) return allowed;
    if (kind == HostKind::File && ::GetFileType(entry.Get()) != FILE_TYPE_DISK) {
        return TreeStatus::NotFound;
    }
    return DeleteOpened(entry);
}

}  // namespace ncferry::sim
