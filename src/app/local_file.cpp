/*
 * Writes a whole buffer through the platform's three file calls, going on after partial writes.
 */
#include "app/local_file.h"

namespace ncferry::app {

LocalWrite WriteLocalFile(const std::string& path, std::string_view bytes) {
    const std::intptr_t file = CreateLocalFile(path);
    if (file == -1) return LocalWrite::CannotCreate;
    bool ok = true;
    std::size_t put = 0;
    while (put < bytes.size()) {
        const std::ptrdiff_t n = WriteLocalBytes(file, bytes.data() + put, bytes.size() - put);
        // Zero counts as failure too, since a write that makes no progress would loop forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    if (!CloseLocalFile(file)) ok = false;
    return ok ? LocalWrite::Written : LocalWrite::WriteFailed;
}

}  // namespace ncferry::app
