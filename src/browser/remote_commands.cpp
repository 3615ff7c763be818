/*
 * Builds NC command texts and remote names by plain concatenation under one shared length limit,
 * and compares names with a short list of protected ones.
 */
#include "browser/remote_commands.h"

#include "fileservice/commands.h"

namespace ncferry::browser {

namespace {

// The command counts towards the limit: "%DeleteFile%" takes 12 characters, leaving 87 for path
// and name together, and one more gives nullopt.
std::optional<std::string> Join(std::string_view command, std::string_view path,
                                std::string_view name) {
    if (command.size() + path.size() + name.size() > kMaxCommandChars) return std::nullopt;
    std::string text;
    text.reserve(command.size() + path.size() + name.size());
    text.append(command).append(path).append(name);
    return text;
}

}  // namespace

std::optional<std::string> DeleteFileCommand(std::string_view remotePath, std::string_view name) {
    return Join(fileservice::kDeleteFileCommand, remotePath, name);
}

std::optional<std::string> CreateDirCommand(std::string_view remotePath, std::string_view name) {
    return Join(fileservice::kCreateDirCommand, remotePath, name);
}

std::optional<std::string> DeleteDirCommand(std::string_view remotePath, std::string_view name) {
    return Join(fileservice::kDeleteDirCommand, remotePath, name);
}

// No separator is inserted, so a non-empty path must bring its own trailing backslash. A caller
// with a complete path can pass it as the name.
std::optional<std::string> RemoteFileName(std::string_view remotePath, std::string_view name) {
    return Join({}, remotePath, name);
}

bool IsProtectedFile(std::string_view name) {
    return name == "QRXROM.BIN";
}

bool IsProtectedDirectory(std::string_view name) {
    return name == "QRX" || name == "PRG";
}

}  // namespace ncferry::browser
