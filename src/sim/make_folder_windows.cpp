/*
 * Creates one host folder through the wide-character call, taking an existing name as success and
 * otherwise returning the system's message.
 */
#include <windows.h>

#include "protocol/windows_text.h"
#include "sim/make_folder.h"

namespace ncferry::sim {

bool MakeFolder(const std::string& path, std::string& error) {
    if (::CreateDirectoryW(platform::Widen(path).c_str(), nullptr)) return true;
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS) return true;
    error = platform::SystemMessage(code);
    return false;
}

}  // namespace ncferry::sim
