/*
 * Turns the argument list into options, a usage request or a refusal text, in one left-to-right
 * pass. The first help request or bad argument ends the pass, so nothing after it is looked at.
 * Numbers go through one range-checked parser. A repeated --nc-port or --test-peer keeps its last
 * value, while each --com adds an entry.
 */
#include "app/options.h"

#include <charconv>

namespace ncferry::app {

namespace {

bool ParseNumber(std::string_view text, long min, long max, long& out) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must end at the last character, so "502x" is refused, as is a leading plus or space;
    // `out` stays untouched on refusal.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    AppOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only the first = splits, so "--com=3=/dev/ttyS0" gives the name "--com" and the value
        // "3=/dev/ttyS0".
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        if (name == "--help" || name == "-h") return ShowUsage{};
        if (name == "--dnc") {
            if (inlineValue) return "--dnc takes no value";
            options.dnc = true;
            continue;
        }
        if (name != "--com" && name != "--nc-port" && name != "--test-peer") {
            return "unknown argument: " + args[i];
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return name + " needs a value";
            // Taken as is, even if it starts with dashes; moving i on keeps the loop from reading
            // it as a name.
            value = args[++i];
        }
        if (name == "--com") {
            const auto eq = value.find('=');
            long number = 0;
            if (eq == std::string::npos || eq + 1 == value.size() ||
                !ParseNumber(std::string_view(value).substr(0, eq), 1, 255, number)) {
                return "--com wants N=PATH with N from 1 to 255, not " + value;
            }
            options.comPaths.emplace_back(static_cast<int>(number), value.substr(eq + 1));
        } else if (name == "--test-peer") {
            options.testPeer = value;
        } else {
            long port = 0;
            if (!ParseNumber(value, 1, 65535, port)) {
                return "--nc-port wants a UDP port from 1 to 65535, not " + value;
            }
            options.ncPort = static_cast<std::uint16_t>(port);
        }
    }
    return options;
}

}  // namespace ncferry::app
