#include <fcntl.h>
#include <windows.h>

#include "fileservice/local_file.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::fileservice {

UniqueFd LocalFile::OpenForReading(const std::string& path, bool& missing, bool& folder,
                                   std::string& why) {
    const std::wstring wide = platform::Widen(path);
    // Shared for writing and deleting too, as a POSIX open shares: an editor may still save,
    // and Changed() tells.
    UniqueHandle h(::CreateFileW(wide.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid()) {
        const DWORD code = ::GetLastError();
        // A folder does not open without backup semantics: it is there, but it is no file.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        folder = code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        why = platform::SystemMessage(code);
        return UniqueFd();
    }
    UniqueFd fd = DescriptorOf(std::move(h), _O_RDONLY | _O_BINARY);
    if (!fd.Valid()) why = platform::SystemMessage(ERROR_TOO_MANY_OPEN_FILES);
    return fd;
}

bool LocalFile::StampOf(int fd, Stamp& stamp) {
    const HANDLE h = HandleOf(fd);
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
        !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        standard.Directory) {
        return false;
    }
    // NTFS may note the time of a write only when its writer closes the file; the size still
    // tells a file that grew or shrank meanwhile.
    stamp = {standard.EndOfFile.QuadPart, basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
    return true;
}

bool IsLocalSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace ncferry::fileservice
