#include <aclapi.h>
#include <windows.h>

#include <vector>

#include "app/window_settings.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::app {

namespace {

// This process's user, as a SID of its own.
std::vector<unsigned char> CurrentUserSid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), TokenUser, info.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    std::vector<unsigned char> out(::GetLengthSid(sid));
    if (!::CopySid(static_cast<DWORD>(out.size()), out.data(), sid)) return {};
    return out;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return ::IsWellKnownSid(sid, type) != FALSE;
}

// The user, the administrators and the system itself may write the file; no one else.
bool Trusted(PSID sid, PSID user) {
    return (user && ::EqualSid(sid, user)) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinCreatorOwnerSid);
}

// As the POSIX build asks of the owner and the mode bits: owned by this user or the
// administrators, and no entry of its access list lets anyone else write it.
bool OwnerOnly(HANDLE file) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return false;
    }
    std::vector<unsigned char> user = CurrentUserSid();
    const PSID me = user.empty() ? nullptr : static_cast<PSID>(user.data());
    bool ok = owner &&
              ((me && ::EqualSid(owner, me)) || IsWellKnown(owner, WinBuiltinAdministratorsSid) ||
               IsWellKnown(owner, WinLocalSystemSid));
    // No access list at all lets everyone write.
    if (!dacl) ok = false;
    constexpr ACCESS_MASK kWrites = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                    GENERIC_WRITE | GENERIC_ALL | DELETE;
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ok = false;
            break;
        }
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & kWrites) != 0 && !Trusted(sid, me)) ok = false;
    }
    ::LocalFree(sd);
    return ok;
}

}  // namespace

SettingsFile ReadSettingsFile(const std::string& path, std::size_t maxBytes) {
    SettingsFile file;
    UniqueHandle handle(::CreateFileW(platform::Widen(path).c_str(), GENERIC_READ | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        const DWORD code = ::GetLastError();
        file.outcome = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                           ? SettingsFile::Outcome::Missing
                           : SettingsFile::Outcome::OpenFailed;
        file.error = platform::SystemMessage(code);
        return file;
    }
    // A device or a pipe in its place is not waited on.
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) {
        file.outcome = SettingsFile::Outcome::NotRegular;
        return file;
    }
    file.text.assign(maxBytes + 1, '\0');
    std::size_t have = 0;
    while (have < file.text.size()) {
        DWORD n = 0;
        if (!::ReadFile(handle.Get(), file.text.data() + have,
                        static_cast<DWORD>(file.text.size() - have), &n, nullptr)) {
            file.outcome = SettingsFile::Outcome::ReadFailed;
            file.error = platform::SystemMessage(::GetLastError());
            file.text.clear();
            return file;
        }
        if (n == 0) break;
        have += n;
    }
    file.text.resize(have);
    file.outcome = SettingsFile::Outcome::Read;
    file.ownerOnly = OwnerOnly(handle.Get());
    return file;
}

}  // namespace ncferry::app
