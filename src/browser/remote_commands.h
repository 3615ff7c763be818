// The texts of the delete and create commands, the remote names built from the current path,
// and the NC system names that are never deleted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ncferry::browser {

// Commands, remote file paths and remote names live in 100-byte texts.
inline constexpr std::size_t kMaxCommandChars = 99;

// Shown when a protected name is to be deleted (UTF-8 here; the window shows it as it is).
inline constexpr std::string_view kProtectedFileText = "该文件为系统文件不能删除!!!";
inline constexpr std::string_view kProtectedDirText = "NC SYSTEM DIR Cannot Delete!!!";
inline constexpr std::string_view kNewDirName = "NewDir";

// "%DeleteFile%", the path and the file's name; nothing when longer than 99 characters.
std::optional<std::string> DeleteFileCommand(std::string_view remotePath, std::string_view name);
// "%CreateDir%", the path and the new directory's name.
std::optional<std::string> CreateDirCommand(std::string_view remotePath, std::string_view name);
// "%DeleteDir%", the path and the directory's name, no backslash behind it.
std::optional<std::string> DeleteDirCommand(std::string_view remotePath, std::string_view name);
// The path and a file's name, to read or to store a file under.
std::optional<std::string> RemoteFileName(std::string_view remotePath, std::string_view name);

// Compared byte for byte: letter case counts, and the directory the name lies in does not.
bool IsProtectedFile(std::string_view name);       // QRXROM.BIN
bool IsProtectedDirectory(std::string_view name);  // QRX, PRG

}  // namespace ncferry::browser
