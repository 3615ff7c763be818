// The transfer log's part of the system on Windows: the log's file, and who and where writes it.
#include <windows.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"
#include "translog/identity.h"
#include "translog/log_file.h"
#include "translog/log_path.h"

namespace ncferry::translog {
namespace {

std::string SystemText(const std::string& path, DWORD code) {
    return path + ": " + platform::SystemMessage(code);
}

std::string Environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value ? platform::Narrow(value) : std::string();
}

}  // namespace

// Missing folders of the log's path. They inherit the permissions of the folder above, which
// for the default place (the user's local application data) are the user's own.
bool MakeLogFolders(const std::string& path, std::string& error) {
    const std::filesystem::path parent = std::filesystem::path(platform::Widen(path)).parent_path();
    if (parent.empty()) return true;
    const DWORD attributes = ::GetFileAttributesW(parent.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return true;
    std::filesystem::path partial;
    for (const auto& part : parent) {
        partial /= part;
        // "C:" and "\" on their own are no folders to make.
        if (!partial.has_relative_path()) continue;
        if (!::CreateDirectoryW(partial.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            error = SystemText(platform::Narrow(partial.wstring()), ::GetLastError());
            return false;
        }
    }
    return true;
}

// Appending access without the right to write elsewhere: the system then puts every write at
// the end of the file as one piece, whoever else appends at the same time. Reading is asked
// for too, to look at the last byte; a log that may only be appended to goes without.
UniqueFd OpenLogFile(const std::string& path, bool& readable, std::string& error) {
    const std::wstring wide = platform::Widen(path);
    constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    readable = true;
    UniqueHandle h(::CreateFileW(wide.c_str(), kAppend | FILE_READ_DATA, kShare, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid() && ::GetLastError() == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = path + ": not a regular file";
            return UniqueFd();
        }
        readable = false;
        h.Reset(::CreateFileW(wide.c_str(), kAppend, kShare, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!h.Valid()) {
        error = SystemText(path, ::GetLastError());
        return UniqueFd();
    }
    // Pipes, consoles and devices ("NUL") are no log.
    FILE_STANDARD_INFO standard{};
    if (::GetFileType(h.Get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(h.Get(), FileStandardInfo, &standard, sizeof standard) ||
        standard.Directory) {
        error = path + ": not a regular file";
        return UniqueFd();
    }
    UniqueFd fd = DescriptorOf(std::move(h), _O_APPEND | _O_BINARY);
    if (!fd.Valid()) error = SystemText(path, ERROR_TOO_MANY_OPEN_FILES);
    return fd;
}

bool LastLogByte(int fd, char& last) {
    const HANDLE h = HandleOf(fd);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size) || size.QuadPart <= 0) return false;
    OVERLAPPED at{};
    const auto offset = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ::ReadFile(h, &last, 1, &got, &at) && got == 1;
}

std::string CurrentUser() {
    wchar_t name[257] = {};  // UNLEN + 1
    DWORD size = sizeof name / sizeof name[0];
    if (::GetUserNameW(name, &size) && name[0] != L'\0') return platform::Narrow(name);
    std::string user = Environment(L"USERNAME");
    return user.empty() ? "unknown" : user;
}

std::string HostName() {
    DWORD size = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    std::wstring name(size, L'\0');
    if (size == 0 || !::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
    name.resize(size);
    return platform::Narrow(name);
}

std::string DefaultLogPath() {
    if (std::string log = Environment(L"NCFERRY_LOG"); !log.empty()) return log;
    // The local, not the roaming, application data: a log of this workstation's transfers.
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local && std::filesystem::path(local).is_absolute())
        return platform::Narrow(local) + "\\ncferry\\" + kLogFileName;
    return {};
}

}  // namespace ncferry::translog
