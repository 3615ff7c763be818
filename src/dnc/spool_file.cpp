/*
 * Creates a temporary file, writes all the bytes and closes it; `path` is set only once all three
 * have succeeded.
 */
#include "dnc/spool_file.h"

#include "protocol/file_io.h"

namespace ncferry::dnc {

bool WriteSpoolFile(std::string_view prefix, const std::string& bytes, std::string& path,
                    std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return false;
    }
    std::string name;
    std::string why;
    UniqueFd file = CreateSpoolFile(folder, prefix, name, why);
    if (!file.Valid()) {
        error = name + ": " + why;
        return false;
    }
    if (!platform::WriteAll(file.Get(), bytes.data(), bytes.size()) || !file.Close()) {
        // The error is read first, because the cleanup below may overwrite it.
        error = name + ": " + platform::FileErrorText(platform::LastFileError());
        // Closed before removal: Windows refuses to delete a file held open without delete
        // sharing.
        file.Reset();
        platform::RemoveFile(name);
        return false;
    }
    path = name;
    return true;
}

}  // namespace ncferry::dnc
