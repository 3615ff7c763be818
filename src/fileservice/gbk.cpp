#include "fileservice/gbk.h"

#include <cstdint>
#include <cstring>

#include "protocol/nc_text.h"

namespace ncferry::fileservice {

std::size_t GbkWholeCharsPrefix(std::string_view gbk) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        // Eight bytes below 0x80 at a time: they stand alone, and part programs are mostly
        // ASCII (the DNC echo asks this of every block).
        std::uint64_t eight = 0;
        if (i + sizeof eight <= gbk.size()) {
            std::memcpy(&eight, gbk.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080u) == 0) {
                i += sizeof eight;
                continue;
            }
        }
        // 0x81..0xFE open a two-byte character; everything else stands alone.
        const std::size_t width = protocol::IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
        if (i + width > gbk.size()) break;
        i += width;
    }
    return i;
}

std::size_t GbkShowablePrefix(std::string_view gbk) {
    std::size_t whole = GbkWholeCharsPrefix(gbk);
    // GBK trail bytes start at 0x40, so in valid text this is a real CR.
    if (whole > 0 && gbk[whole - 1] == '\r') --whole;
    return whole;
}

}  // namespace ncferry::fileservice
