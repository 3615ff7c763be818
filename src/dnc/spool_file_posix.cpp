/*
 * Creates the spool file through mkostemp, which picks an unused name and opens it in one step.
 */
#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "dnc/spool_file.h"

namespace ncferry::dnc {

UniqueFd CreateSpoolFile(const std::filesystem::path& folder, std::string_view prefix,
                         std::string& path, std::string& why) {
    // mkostemp overwrites the six X's in `path` itself.
    path = (folder / (std::string(prefix) + "XXXXXX")).string();
    UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd.Valid()) why = std::strerror(errno);
    return fd;
}

}  // namespace ncferry::dnc
