// Any line as a line of the transfer log: a record read from it, written again and read back
// must be the same record (a log's damage is skipped, never grown into other records).
#include <cstdint>
#include <string>
#include <string_view>

#include "translog/record.h"

using namespace ncferry::translog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    Record record;
    std::string why;
    if (!ParseRecord(line, record, why)) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    const std::string again = FormatRecord(record);
    if (again.size() >= kMaxRecordBytes || again.find('\n') != std::string::npos) __builtin_trap();
    Record back;
    if (!ParseRecord(again, back, why)) __builtin_trap();
    // Escapes at most triple a line (a C1 character's two bytes become six); below that nothing
    // is cut, and times, kept to the millisecond within years 0000..9999, come back exactly.
    if (3 * size < kMaxRecordBytes && !(back == record)) __builtin_trap();
    return 0;
}
