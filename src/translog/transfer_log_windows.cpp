// The transfer log's part of the system on Windows: the append, and who and where writes it.
#include <windows.h>

#include <filesystem>
#include <string>

#include "protocol/windows_text.h"
#include "translog/log_append.h"
#include "translog/identity.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"

namespace ncferry::translog {
namespace {

std::string SystemText(const std::string& path, DWORD code) {
    return path + ": " + platform::SystemMessage(code);
}

// Missing folders of the log's path. They inherit the permissions of the folder above, which
// for the default place (the user's local application data) are the user's own.
bool MakeParents(const std::string& path, std::string& error) {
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
HANDLE OpenLog(const std::string& path, std::string& error, bool& readable) {
    const std::wstring wide = platform::Widen(path);
    constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    readable = true;
    HANDLE h = ::CreateFileW(wide.c_str(), kAppend | FILE_READ_DATA, kShare, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = path + ": not a regular file";
            return INVALID_HANDLE_VALUE;
        }
        readable = false;
        h = ::CreateFileW(wide.c_str(), kAppend, kShare, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemText(path, ::GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    // Pipes, consoles and devices ("NUL") are no log.
    FILE_STANDARD_INFO standard{};
    if (::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
        standard.Directory) {
        error = path + ": not a regular file";
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

std::string Environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value ? platform::Narrow(value) : std::string();
}

}  // namespace

bool AppendLine(const std::string& path, std::string line, std::string& error) {
    if (!MakeParents(path, error)) return false;
    bool readable = false;
    const HANDLE h = OpenLog(path, error, readable);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A line cut short by a crash or a full disk would swallow this record: start a new line.
    LARGE_INTEGER size{};
    if (readable && ::GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        const auto last = static_cast<ULONGLONG>(size.QuadPart - 1);
        at.Offset = static_cast<DWORD>(last);
        at.OffsetHigh = static_cast<DWORD>(last >> 32);
        char byte = '\n';
        DWORD got = 0;
        if (::ReadFile(h, &byte, 1, &got, &at) && got == 1 && byte != '\n')
            line.insert(line.begin(), '\n');
    }
    DWORD written = 0;
    const BOOL wrote =
        ::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    const DWORD writeError = ::GetLastError();
    const BOOL closed = ::CloseHandle(h);
    const DWORD closeError = ::GetLastError();
    if (!wrote) {
        error = SystemText(path, writeError);
        return false;
    }
    if (written != line.size()) {
        error = path + ": only " + std::to_string(written) + " of " + std::to_string(line.size()) +
                " bytes written";
        return false;
    }
    if (!closed) {
        error = SystemText(path, closeError);
        return false;
    }
    return true;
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
