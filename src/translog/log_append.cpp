#include "translog/log_append.h"

#include "protocol/file_io.h"
#include "translog/log_file.h"

namespace ncferry::translog {

namespace {

std::string Failure(const std::string& path) {
    return path + ": " + platform::FileErrorText(platform::LastFileError());
}

}  // namespace

bool AppendLine(const std::string& path, std::string line, std::string& error) {
    if (!MakeLogFolders(path, error)) return false;
    bool readable = false;
    UniqueFd log = OpenLogFile(path, readable, error);
    if (!log.Valid()) return false;
    // A line cut short by a crash or a full disk would swallow this record: start a new line.
    char last = '\n';
    if (readable && LastLogByte(log.Get(), last) && last != '\n') line.insert(line.begin(), '\n');
    // One write: a second could land after another writer's line.
    const long written = platform::WriteSome(log.Get(), line.data(), line.size());
    if (written < 0) {
        error = Failure(path);
        return false;
    }
    if (static_cast<std::size_t>(written) != line.size()) {
        error = path + ": only " + std::to_string(written) + " of " + std::to_string(line.size()) +
                " bytes written";
        return false;
    }
    if (!log.Close()) {
        error = Failure(path);
        return false;
    }
    return true;
}

}  // namespace ncferry::translog
