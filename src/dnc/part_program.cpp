#include "dnc/part_program.h"

namespace ncferry::dnc {

bool PartProgramFile::Open(const std::string& path) {
    return file_.Open(path);
}

void PartProgramFile::Close() {
    file_.Close();
}

long PartProgramFile::Read(std::span<std::uint8_t> into) {
    // Fills the whole block unless the file ends, so blocks are cut at 246 bytes exactly.
    return static_cast<long>(file_.Read(into.data(), into.size()));
}

}  // namespace ncferry::dnc
