#include <windows.h>

#include <algorithm>

#include "fileservice/local_file.h"
#include "protocol/windows_text.h"

namespace ncferry::fileservice {

namespace {

HANDLE Handle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

bool LocalFile::Open(const std::string& path) {
    Close();
    missing_ = false;
    notRegular_ = false;
    error_.clear();
    const std::wstring wide = platform::Widen(path);
    // Shared for writing and deleting too, as a POSIX open shares: an editor may still save,
    // and Changed() tells.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder does not open without backup semantics: it is there, but it is no file.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            notRegular_ = true;
            error_ = "not a regular file";
            return false;
        }
        missing_ = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        error_ = platform::SystemMessage(code);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    // Pipes, consoles and devices ("NUL", "COM1") are no files to send or load.
    if (::GetFileType(h) != FILE_TYPE_DISK || !StampNow(stamp_)) {
        Close();
        notRegular_ = true;
        error_ = "not a regular file";
        return false;
    }
    return true;
}

void LocalFile::Close() {
    if (handle_ != -1) ::CloseHandle(Handle(handle_));
    handle_ = -1;
    stamp_ = {};
}

std::ptrdiff_t LocalFile::Read(void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(Handle(handle_), bytes + done, want, &got, nullptr)) {
            error_ = platform::SystemMessage(::GetLastError());
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool LocalFile::StampNow(Stamp& stamp) const {
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(Handle(handle_), FileStandardInfo, &standard,
                                        sizeof standard) ||
        !::GetFileInformationByHandleEx(Handle(handle_), FileBasicInfo, &basic, sizeof basic) ||
        standard.Directory) {
        return false;
    }
    // NTFS may note the time of a write only when its writer closes the file; the size still
    // tells a file that grew or shrank meanwhile.
    stamp = {standard.EndOfFile.QuadPart, basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
    return true;
}

bool LocalFile::Changed() const {
    Stamp now{};
    return !StampNow(now) || now != stamp_;
}

}  // namespace ncferry::fileservice
