/*
 * Turns the command line into a SimOptions and builds the help text. Small parsers accept a value
 * when its whole text fits the expected form, and ParseOptions walks the arguments once, storing
 * most values as it meets them. Choices that depend on each other, such as the links, the block
 * cuts and the exception codes, are settled after the loop, so their order on the command line
 * does not matter. The first error ends the parse with a message and leaves the output partly
 * filled.
 */
#include "sim/options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "protocol/ipv4_text.h"
#include "sim/dir_entry.h"
#include "sim/state_record.h"

namespace ncferry::sim {

namespace {

// from_chars stops at the first character that does not fit, so the end check is what rejects
// "12x". The type of `out` sets the range: "70000" fails for a 16-bit port, and a minus sign is
// accepted for signed types alone. After a failure `out` may already hold the digits read.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Reads a comma-separated list such as "1,2,4". An empty piece is no number, so an empty text,
// "1,,2" and a trailing comma are all refused.
bool ParseIds(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        unsigned id = 0;
        // Parsed into a wider type, so that 256 is caught by the range check. Without a comma the
        // cut is npos, and substr then takes all that is left.
        if (!ParseNumber(text.substr(0, comma), id) || id > 255) return false;
        if (std::find(out.begin(), out.end(), id) != out.end()) return false;
        out.push_back(static_cast<std::uint8_t>(id));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool ParseEndpoint(std::string_view text, std::string& address, std::uint16_t& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    address = std::string(text.substr(0, colon));
    return protocol::IsIpv4Address(address) && ParseNumber(text.substr(colon + 1), port);
}

// Takes two digits a byte, with no prefix or separators: "0A1f" becomes 10 and 31. An empty text
// succeeds with no bytes, so a least size is for the caller to check.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // The end check catches a pair such as "1g", where the conversion succeeds but stops after
        // one digit.
        if (ec != std::errc() || ptr != text.data() + i + 2) return false;
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// Decimal, or hexadecimal after "0x".
bool ParseNumberOrHex(std::string_view text, std::uint32_t& out) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        // from_chars does not accept the "0x" itself, so it is cut off first; a lone "0x" leaves
        // nothing and is refused. "0x10" gives 16, while "10" gives 10.
        text.remove_prefix(2);
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, out, 16);
        return !text.empty() && ec == std::errc() && ptr == end;
    }
    return ParseNumber(text, out);
}

// Parsing into 32 bits lets 0x100 reach the range check and be refused instead of wrapping to 0.
// `out` changes on success alone, so a default in it survives a bad value.
bool ParseCode(std::string_view text, std::uint8_t& out) {
    std::uint32_t value = 0;
    if (!ParseNumberOrHex(text, value) || value > 0xFF) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool ParseBlockSizes(std::string_view text, std::vector<std::uint32_t>& out) {
    out.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        std::uint32_t size = 0;
        // Each size is at least one byte, so a list with more entries than the largest record has
        // bytes could never add up to a record. The cap also bounds the list's memory.
        if (!ParseNumber(text.substr(0, comma), size) || size == 0 || size > kBlockDataSize ||
            out.size() == kMaxStateSize) {
            return false;
        }
        out.push_back(size);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Reads CODE@REQUEST: "0xE2@3" refuses the third request with code 226. The code may be decimal or
// hexadecimal, the request number is decimal and counts from 1.
bool ParseRefusal(std::string_view text, FaultRule& out) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    out = FaultRule{};
    out.kind = FaultKind::Exception;
    return ParseCode(text.substr(0, at), out.code) &&
           ParseNumber(text.substr(at + 1), out.atRequest) && out.atRequest >= 1;
}

// What a listing's block holds at most: whole 20-byte records within 246 bytes.
constexpr std::uint32_t kMaxListingRecords = kBlockDataSize / kDirEntrySize;

// Reads BLOCK:CODE, both decimal. Block 0 is the stream's header and the abort number is no data
// block, so neither can carry the abnormal code.
bool ParseAbnormal(std::string_view text, AbnormalAt& out) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    return ParseNumber(text.substr(0, colon), out.block) && out.block >= 1 &&
           out.block != kAbortBlockNumber && ParseNumber(text.substr(colon + 1), out.code);
}

}  // namespace

// Resets `out` first, so nothing from an earlier call remains. A repeated option replaces its
// earlier value, except --fault and --refuse, which add up. --help just sets its flag and the loop
// goes on, so a bad option after it still fails the parse.
bool ParseOptions(std::span<const std::string_view> args, SimOptions& out, std::string& error) {
    out = SimOptions{};
    bool udpGiven = false;
    // Kept apart from the value, because a speed equal to the default must still count as given
    // when --baud is checked against --serial.
    bool baudGiven = false;
    // Reply shapes that depend on each other are settled once all options are read.
    std::optional<BlockCut> readCut;
    std::optional<std::uint32_t> listingRecords;
    std::optional<std::vector<std::uint32_t>> stateBlocks;
    // Held here until the loop is over, since --exception-code may come before or after the
    // --fault options it applies to.
    std::uint8_t exceptionCode = kDefaultExceptionCode;
    std::vector<FaultRule> refusals;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view option = args[i];
        std::string_view value;
        bool hasValue = false;
        // Splits "--ids=1,2" at its first "=", so a value may contain further ones. Without the
        // "--" test, other arguments holding "=" would be cut too.
        if (const std::size_t eq = option.find('=');
            option.starts_with("--") && eq != option.npos) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
            hasValue = true;
        }
        // Fetches the value from behind the "=" or else from the next argument. In the second case
        // it moves `i` on, so that the loop does not read the value as an option.
        const auto take = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                error = std::string(option) + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Returns false each time, so a branch can set the message and leave in one statement.
        const auto bad = [&](std::string_view what) {
            error = std::string(option) + " " + std::string(value) + ": " + std::string(what);
            return false;
        };

        if (option == "--help" || option == "-h") {
            out.help = true;
        } else if (option == "--pty") {
            out.pty = true;
        } else if (option == "--udp") {
            if (!take()) return false;
            if (!ParseEndpoint(value, out.udpAddress, out.udpPort)) {
                return bad("expected IPv4-ADDRESS:PORT");
            }
            udpGiven = true;
        } else if (option == "--serial") {
            if (!take()) return false;
            if (value.empty()) return bad("expected a terminal device");
            out.serialDevice = std::string(value);
        } else if (option == "--baud") {
            if (!take()) return false;
            if (!ParseNumber(value, out.baud) || out.baud == 0)
                return bad("expected bits per second");
            baudGiven = true;
        } else if (option == "--root") {
            if (!take()) return false;
            if (value.empty()) return bad("expected a folder");
            out.nc.root = std::string(value);
        } else if (option == "--ids") {
            if (!take()) return false;
            if (!ParseIds(value, out.nc.ids))
                return bad("expected distinct IDs 0..255, e.g. 1,2,4");
        } else if (option == "--trace") {
            if (!take()) return false;
            out.tracePath = std::string(value);
        } else if (option == "--dnc-out") {
            if (!take()) return false;
            out.dncOutPath = std::string(value);
        } else if (option == "--dnc-pace") {
            if (!take()) return false;
            if (!ParseNumber(value, out.nc.dnc.paceMs)) return bad("expected milliseconds");
        } else if (option == "--dnc-hold") {
            if (!take()) return false;
            // Block 0 is the header of a stream, so holding begins at block 1 at the earliest.
            if (!ParseNumber(value, out.nc.dnc.holdFrom) || out.nc.dnc.holdFrom == 0)
                return bad("expected a block number from 1");
        } else if (option == "--silent-from") {
            if (!take()) return false;
            if (!ParseNumber(value, out.nc.silentFrom) || out.nc.silentFrom == 0)
                return bad("expected a request number from 1");
        } else if (option == "--abnormal") {
            if (!take()) return false;
            AbnormalAt abnormal;
            if (!ParseAbnormal(value, abnormal)) return bad("expected BLOCK:CODE, BLOCK from 1");
            out.nc.dnc.abnormal = abnormal;
        } else if (option == "--state") {
            if (!take()) return false;
            // The limits count bytes and not digits, so the shortest record of 16 bytes takes 32
            // hex digits.
            if (!ParseHex(value, out.nc.state) || out.nc.state.size() < kMinStateSize ||
                out.nc.state.size() > kMaxStateSize) {
                return bad("expected 16 to 1020 bytes as hex digits");
            }
        } else if (option == "--fault") {
            if (!take()) return false;
            FaultRule rule;
            // This parser writes its own message to `error`, so `bad` is not used here.
            if (!ParseFaultRule(value, rule, error)) return false;
            out.nc.faults.push_back(rule);
        } else if (option == "--fault-delay") {
            if (!take()) return false;
            if (!ParseNumber(value, out.nc.faultDelayMs) || out.nc.faultDelayMs > 60000) {
                return bad("expected milliseconds up to 60000");
            }
        } else if (option == "--exception-code") {
            if (!take()) return false;
            if (!ParseCode(value, exceptionCode))
                return bad("expected a byte, 0..255 or 0x00..0xFF");
        } else if (option == "--refuse") {
            if (!take()) return false;
            FaultRule rule;
            if (!ParseRefusal(value, rule)) {
                return bad("expected CODE@REQUEST, CODE 0x00..0xFF, REQUEST from 1");
            }
            // A second code for the same request is an error, so that neither of the two is
            // dropped silently.
            for (const FaultRule& other : refusals) {
                if (other.atRequest == rule.atRequest)
                    return bad("that request is refused already");
            }
            refusals.push_back(rule);
        } else if (option == "--write-reply") {
            if (!take()) return false;
            auto& kind = out.nc.replies.writeReply;
            if (value == "echo") {
                kind = WriteReplyKind::Echo;
            } else if (value == "empty") {
                kind = WriteReplyKind::Empty;
            } else if (value == "zeros") {
                kind = WriteReplyKind::Zeros;
            } else if (value == "text") {
                kind = WriteReplyKind::Text;
            } else {
                return bad("expected echo, empty, zeros or text");
            }
        } else if (option == "--dnc-header-reply") {
            if (!take()) return false;
            if (value == "echo") {
                out.nc.replies.dncHeaderReply = DncHeaderReplyKind::Echo;
            } else if (value == "other") {
                out.nc.replies.dncHeaderReply = DncHeaderReplyKind::Other;
            } else {
                return bad("expected echo or other");
            }
        } else if (option == "--dnc-last-echo") {
            if (!take()) return false;
            std::uint32_t echo = 0;
            if (!ParseNumberOrHex(value, echo))
                return bad("expected a block number, 0..4294967295");
            // Stored as an optional, so an echo of 0 can be told from no override at all.
            out.nc.replies.dncLastEcho = echo;
        } else if (option == "--read-block") {
            if (!take()) return false;
            std::uint32_t size = 0;
            if (value == "lines") {
                // The size here is still a cap: a line longer than one block's data has to be
                // split.
                readCut = BlockCut{BlockCut::Kind::Lines, kBlockDataSize, {}};
            } else if (ParseNumber(value, size) && size >= 1 && size <= kBlockDataSize) {
                readCut = BlockCut::Fixed(size);
            } else {
                return bad("expected bytes a block, 1..246, or lines");
            }
        } else if (option == "--listing-records") {
            if (!take()) return false;
            std::uint32_t records = 0;
            if (!ParseNumber(value, records) || records == 0 || records > kMaxListingRecords) {
                return bad("expected records a block, 1..12");
            }
            // Kept as a count of records and turned into bytes after the loop, when it can
            // override what --read-block sets for listings.
            listingRecords = records;
        } else if (option == "--state-blocks") {
            if (!take()) return false;
            std::vector<std::uint32_t> sizes;
            if (!ParseBlockSizes(value, sizes)) {
                return bad("expected block sizes of 1..246 bytes, e.g. 10,6");
            }
            // The sizes cannot be checked against the record yet, because --state may follow
            // later.
            stateBlocks = std::move(sizes);
        } else if (option == "--empty-count") {
            if (!take()) return false;
            std::int32_t count = 0;
            // Parsed as a signed number so that "-1" is accepted. A count above 0 would announce
            // blocks for a read that has none.
            if (!ParseNumber(value, count) || count > 0) {
                return bad("expected a block count of 0 or below, e.g. -1");
            }
            out.nc.replies.emptyCount = count;
        } else if (option == "--seed") {
            if (!take()) return false;
            if (!ParseNumber(value, out.nc.seed)) return bad("expected a number");
        } else {
            // Quotes the argument as it was typed, including any "=value" that was split off
            // above.
            error = "unknown option " + std::string(args[i]);
            return false;
        }
    }
    // Both options name the terminal for the one serial link. The check waits for the end of the
    // loop, so it holds in either order.
    if (out.pty && !out.serialDevice.empty()) {
        error = "--pty and --serial exclude each other";
        return false;
    }
    if (baudGiven && out.serialDevice.empty()) {
        error = "--baud goes with --serial";
        return false;
    }
    // UDP is the fallback when no link was named. With --pty or --serial it is served as well only
    // if --udp was given, so "--pty" alone leaves it off.
    out.udp = udpGiven || (!out.pty && out.serialDevice.empty());

    ReplyStyle& replies = out.nc.replies;
    // The general cut goes first and the narrower options below override it. "--read-block 100
    // --listing-records 3" gives files and the state record blocks of 100 bytes, and listings
    // blocks of 3 * 20 = 60.
    if (readCut) {
        replies.fileCut = *readCut;
        // A line is a file's notion; listings and the state record go in blocks of 246.
        if (readCut->kind == BlockCut::Kind::Fixed)
            replies.listingCut = replies.stateCut = *readCut;
    }
    if (listingRecords) replies.listingCut = BlockCut::Fixed(*listingRecords * kDirEntrySize);
    if (stateBlocks) {
        // An empty state means that --state was not given; the record then has the least size, 16
        // bytes by the help text.
        const std::size_t stateSize = out.nc.state.empty() ? kMinStateSize : out.nc.state.size();
        std::size_t sum = 0;
        for (const std::uint32_t size : *stateBlocks) sum += size;
        // The sum must match exactly, or the blocks would end before the record does or run past
        // it. "10,6" fits a record of 16 bytes, "10,5" does not.
        if (sum != stateSize) {
            error = "--state-blocks: the sizes add up to " + std::to_string(sum) +
                    " bytes, the state record holds " + std::to_string(stateSize) + " bytes";
            return false;
        }
        // The list is moved out, so stateBlocks must not be read after this.
        replies.stateCut = BlockCut{BlockCut::Kind::Sizes, kBlockDataSize, std::move(*stateBlocks)};
    }
    // This has to run before the refusals are put in: they are exception faults too, and their own
    // codes would be overwritten here.
    for (FaultRule& rule : out.nc.faults) {
        if (rule.kind == FaultKind::Exception) rule.code = exceptionCode;
    }
    // First, so that a refusal's own code wins over the exception fault at the same request.
    out.nc.faults.insert(out.nc.faults.begin(), refusals.begin(), refusals.end());
    return true;
}

// The option text is fixed, so its ranges and defaults have to be changed by hand along with the
// checks in ParseOptions. The fault kinds in the middle come from their table.
std::string HelpText() {
    std::string text =
        "Usage: ncferry-sim [--udp ADDRESS:PORT] [--pty | --serial DEVICE [--baud SPEED]]\n"
        "                   [--root DIR] [--ids 1,2,4] [--trace FILE] [--dnc-out FILE]\n"
        "                   [--dnc-pace MS] [--dnc-hold BLOCK] [--abnormal BLOCK:CODE]\n"
        "                   [--state HEX] [--silent-from REQUEST]\n"
        "                   [--fault KIND:PROBABILITY | --fault KIND@REQUEST ...] [--seed N]\n"
        "                   [--fault-delay MS] [--exception-code CODE]\n"
        "                   [--refuse CODE@REQUEST ...] [--write-reply KIND]\n"
        "                   [--dnc-header-reply KIND] [--dnc-last-echo N]\n"
        "                   [--read-block N|lines] [--listing-records N]\n"
        "                   [--state-blocks LIST] [--empty-count N]\n"
        "\n"
        "A simulated NC for tests, demos and rehearsals. It answers the DNC protocol over UDP\n"
        "and over a serial line, with a remote file system and a DNC stream.\n"
        "\n"
        "Links (both at once if asked; UDP on 127.0.0.1:502 when neither is given):\n"
        "  --udp ADDRESS:PORT   serve UDP there; port 0 takes a free port\n"
        "  --pty                create a pseudo-terminal for the serial link\n"
        "  --serial DEVICE      serve the serial link on a terminal device\n"
        "  --baud SPEED         its speed in bits per second (115200)\n"
        "\n"
        "On start it prints, one per line, then flushes:\n"
        "  the terminal's path (with --pty; always the first line)\n"
        "  udp ADDRESS:PORT     the UDP address it serves, the real port when 0 was asked\n"
        "  ready\n"
        "\n"
        "The NC:\n"
        "  --root DIR           the NC's root folder: \\PRG\\A.CNC is DIR/PRG/A.CNC; with several\n"
        "                       IDs each has its own folder DIR/ID. Without it, an in-memory\n"
        "                       sample: PRG with part programs, QRX, QRXROM.BIN\n"
        "  --ids LIST           device IDs to answer for (1); others get no answer\n"
        "  --state HEX          the state record, 16 to 1020 bytes (16 zero bytes)\n"
        "  --dnc-pace MS        least time between two DNC blocks taken (0); the last block\n"
        "                       is taken at once, as it is never offered again\n"
        "  --dnc-hold BLOCK     feed hold: DNC block BLOCK and all after it, the abort block\n"
        "                       too, are answered \"not taken\"\n"
        "  --abnormal BLOCK:CODE  report abnormal code CODE when DNC block BLOCK comes\n"
        "  --dnc-out FILE       append the DNC program text taken to FILE\n"
        "  --trace FILE         one line per request: link, ID, function, block, reply, faults\n"
        "                       and command text\n"
        "\n"
        "  --silent-from N      from request N on (counted from 1 over all links) answer\n"
        "                       nothing and do nothing, as a hung NC or a pulled cable\n"
        "\n"
        "Replies, in the other ways an NC may answer (the defaults answer as the friendliest):\n"
        "  --write-reply KIND   the body of the reply to a written file's header and blocks:\n"
        "                       echo (the block number), empty (none), zeros (four zero\n"
        "                       bytes) or text (the 6 bytes \"OK\\r\\n\\0\\0\"); the file is\n"
        "                       written as usual\n"
        "  --dnc-header-reply KIND  the reply to a DNC stream's header: echo (block 0) or\n"
        "                       other (FF FF FF FF, then the state record)\n"
        "  --dnc-last-echo N    the reply to a DNC stream's last block echoes block number N\n"
        "                       (decimal or 0x hex) instead of its own\n"
        "  --read-block N       every read (files, listings, the state record) sends blocks of\n"
        "                       at most N data bytes, 1..246 (246)\n"
        "  --read-block lines   a file read sends one line a block, through its LF (at most\n"
        "                       246 bytes)\n"
        "  --listing-records N  a listing sends N 20-byte records a block, 1..12\n"
        "  --state-blocks LIST  the state record is read in blocks of these sizes, e.g. 10,6;\n"
        "                       they add up to the record's size\n"
        "  --empty-count N      the block count a read of nothing (an empty file or folder)\n"
        "                       announces, 0 or below (0)\n"
        "\n"
        "Faults (repeatable; requests counted from 1 over all links; --seed N makes the\n"
        "probabilities reproducible, 1 unless given):\n";
    // Reading the kinds from FaultKinds() keeps the help in step with the table when a kind is
    // added or renamed.
    for (const FaultKindInfo& kind : FaultKinds()) {
        std::string line = "  " + std::string(kind.name);
        // Pads the line to column 23, where the option descriptions start. With the two leading
        // spaces, a name of 5 letters gets 16 spaces behind it. resize also cuts, so a name over
        // 21 characters would lose its end.
        line.resize(23, ' ');
        text += line + std::string(kind.description) + "\n";
    }
    text +=
        "  --fault-delay MS     how late the delay fault sends (700)\n"
        "  --exception-code CODE  the code the exception fault refuses with, any byte,\n"
        "                       decimal or 0x hex (0x06)\n"
        "  --refuse CODE@REQUEST  refuse request REQUEST with exception code CODE and do\n"
        "                       nothing (traced as the exception fault)\n"
        "\n"
        "Exception codes: 0x01 unknown function, 0x03 invalid data or path, 0x04 operation\n"
        "failed, 0x06 busy (fault), 0xE1 unknown command, 0xE2 file or directory not found.\n"
        "SIGINT and SIGTERM end it cleanly.\n";
    return text;
}

}  // namespace ncferry::sim
