/*
 * Creates one host folder with mkdir, taking an existing name as success and otherwise returning
 * errno's text.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "sim/make_folder.h"

namespace ncferry::sim {

bool MakeFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace ncferry::sim
