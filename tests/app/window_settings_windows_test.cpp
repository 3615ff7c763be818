// The window's settings file as Windows keeps it: its owner and access list, and what is not
// a file on a disk.
#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/window_settings.h"
#include "app_support.h"
#include "support/wine.h"

namespace ncferry::app::testing {
namespace {

// Whether the file's access list lets Everyone have any of `mask`.
bool EveryoneMay(const fs::path& file, DWORD mask) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return false;
    }
    bool may = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        may = may || ((allowed->Mask & mask) != 0 &&
                      IsWellKnownSid(const_cast<DWORD*>(&allowed->SidStart), WinWorldSid));
    }
    LocalFree(sd);
    return may;
}

// Gives Everyone the rights of `mask` on the file, beside what its access list holds.
void AllowEveryone(const fs::path& file, DWORD mask) {
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                                    &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = mask;
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &access, old, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    std::wstring name = file.wstring();
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(acl);
    LocalFree(sd);
}

// A command the window will run comes only from a file no one else can write: reading it is
// anyone's, writing it is the owner's.
TEST(SettingsFile, OnStallOnlyFromAFileOthersCannotWrite) {
    const struct {
        const char* name;
        DWORD everyone;  // 0: the file as it was made
        bool taken;
    } cases[] = {{"as made", 0, true},
                 {"everyone reads", FILE_READ_DATA, true},
                 {"everyone writes", FILE_WRITE_DATA, false},
                 {"everyone appends", FILE_APPEND_DATA, false},
                 {"everyone changes the access list", WRITE_DAC, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "ncferry-gui.conf";
        WriteBytes(file, "dnc = on\non-stall = logger alarm\n");
        if (c.everyone != 0) {
            AllowEveryone(file, c.everyone);
            // Wine keeps of an access list what the file's mode bits can hold.
            if (!EveryoneMay(file, c.everyone) && ncferry::testing::RunsUnderWine()) {
                std::printf("skipped under Wine, which keeps no such entry: %s\n", c.name);
                continue;
            }
            ASSERT_TRUE(EveryoneMay(file, c.everyone));
        }
        const WindowSettings s = LoadWindowSettings(file.string());
        EXPECT_TRUE(s.dnc) << "the other settings count either way";
        EXPECT_EQ(s.onStall, c.taken ? "logger alarm" : "");
        if (c.taken) {
            EXPECT_TRUE(s.notes.empty());
        } else {
            ASSERT_EQ(s.notes.size(), 1u);
            EXPECT_NE(s.notes[0].find("on-stall ignored"), std::string::npos) << s.notes[0];
        }
    }
}

// A device in the file's place is refused at once, not read.
TEST(SettingsFile, ADeviceIsNotRead) {
    const WindowSettings s = LoadWindowSettings("NUL");
    EXPECT_FALSE(s.dnc);
    EXPECT_EQ(s.notes.size(), 1u);
}

}  // namespace
}  // namespace ncferry::app::testing
