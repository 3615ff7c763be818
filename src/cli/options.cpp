#include "cli/options.h"

#include <arpa/inet.h>

#include <charconv>

#include "protocol/serial_link.h"

namespace ncferry::cli {

namespace {

template <typename T>
bool Number(const std::string& text, T& out, long long low, long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    out = static_cast<T>(value);
    return true;
}

// The speeds by the names the window lists; 134.5 is the line's real name for 134.
bool BaudIndexOf(const std::string& text, int& out) {
    const std::string name = text == "134.5" ? "134" : text;
    for (int i = 0; i < protocol::kBaudCount; ++i) {
        if (name == protocol::BaudTable[i].name) {
            out = i;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string UsageText() {
    return "Usage: ncferry [options] COMMAND [ARGS]\n"
           "\n"
           "Commands:\n"
           "  ls [DIR]              list an NC directory (default: the root)\n"
           "  get REMOTE [LOCAL]    read an NC file into LOCAL, or to stdout when LOCAL is -\n"
           "                        or absent\n"
           "  put LOCAL [REMOTE]    send a local file (REMOTE defaults to \\ and its base name;\n"
           "                        a REMOTE ending in / or \\ is a directory)\n"
           "  rm REMOTE             delete a file\n"
           "  mkdir REMOTE          create a directory\n"
           "  rmdir REMOTE          delete a directory\n"
           "  search FIRST LAST     print each device ID that answers, one per line\n"
           "  dnc FILE              stream a part program to the NC while it machines (DNC);\n"
           "                        the NC paces it, Ctrl-C sends the abort block\n"
           "  state                 read the NC's state record: a hex dump and its fields\n"
           "\n"
           "Options:\n"
           "  --net ADDRESS         talk UDP to the NC at this IPv4 address\n"
           "  --port N              its UDP port (502)\n"
           "  --serial DEVICE       talk over a serial line: a terminal path, or COMn\n"
           "  --baud SPEED          the line's speed, one of 50 75 110 134.5 150 300 600 1200\n"
           "                        1800 2400 4800 7200 9600 19200 38400 57600 115200 230400\n"
           "                        460800 921600 (115200)\n"
           "  --id N                the NC's device ID, 1 to 100 (1)\n"
           "  --timeout MS          serial reply time-out in milliseconds (600)\n"
           "  --retries N           resends after a failed attempt, 0 to 65535 (5)\n"
           "  --device-table FILE   the device table (IpAddr.dat format)\n"
           "  --wait SECONDS        wait this long for another program that holds the NC (0)\n"
           "  --json                machine-readable output of ls, search and state\n"
           "  --verify              put: read the file back and compare\n"
           "  --force               get: replace a local file even where its permissions\n"
           "                        would not let this user write it\n"
           "  --help                this text\n"
           "\n"
           "Without --net or --serial the link mode stored in ./IpAddr.dat (or the device\n"
           "table given) is used: Net with the device's address, or Com on COM3.\n"
           "Remote paths take / or \\. Ctrl-C (or SIGTERM) stops a transfer as Esc does in\n"
           "the window: a wait on a silent NC ends at its next failed attempt and the abort\n"
           "block goes out with at most 5 (serial) or 10 (UDP) retries; a second Ctrl-C ends\n"
           "the tool at once.\n"
           "\n"
           "Exit status: 0 done; 1 the NC or the link failed (the status text on stderr);\n"
           "2 usage, or a name the NC must keep; 3 a local file error; 4 the NC is busy with\n"
           "another program of this workstation. dnc exits 1 when the\n"
           "NC reports an abnormal state, with its code on stderr. 128 + the signal when a\n"
           "signal stopped it: 130 Ctrl-C, 143 SIGTERM, 129 SIGHUP.\n";
}

bool ParseOptions(const std::vector<std::string>& argv, Options& out, std::string& error) {
    out = Options{};
    bool optionsEnded = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (out.command.empty()) {
                out.command = arg;
            } else {
                out.args.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const auto value = [&](std::string& v) {
            if (inlineValue) {
                v = *inlineValue;
                return true;
            }
            if (i + 1 >= argv.size()) {
                error = name + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const auto flag = [&](bool& f) {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            f = true;
            return true;
        };
        std::string v;
        if (name == "--help") {
            if (!flag(out.help)) return false;
        } else if (name == "--json") {
            if (!flag(out.json)) return false;
        } else if (name == "--verify") {
            if (!flag(out.verify)) return false;
        } else if (name == "--force") {
            if (!flag(out.force)) return false;
        } else if (name == "--net") {
            if (!value(v)) return false;
            in_addr parsed{};
            if (::inet_pton(AF_INET, v.c_str(), &parsed) != 1) {
                error = "--net " + v + ": not an IPv4 address";
                return false;
            }
            out.net = v;
        } else if (name == "--port") {
            if (!value(v)) return false;
            if (!Number(v, out.port, 1, 65535)) {
                error = "--port " + v + ": expected 1 to 65535";
                return false;
            }
        } else if (name == "--serial") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--serial needs a device";
                return false;
            }
            out.serial = v;
        } else if (name == "--baud") {
            if (!value(v)) return false;
            if (!BaudIndexOf(v, out.baudIndex)) {
                error = "--baud " + v + ": not one of the 20 speeds";
                return false;
            }
        } else if (name == "--id") {
            if (!value(v)) return false;
            if (!Number(v, out.id, 1, 100)) {
                error = "--id " + v + ": expected 1 to 100";
                return false;
            }
        } else if (name == "--timeout") {
            if (!value(v)) return false;
            if (!Number(v, out.timeoutMs, 1, 3600000)) {
                error = "--timeout " + v + ": expected milliseconds from 1";
                return false;
            }
        } else if (name == "--retries") {
            if (!value(v)) return false;
            // Bounded so that no exchange against a silent NC outlives a working day.
            if (!Number(v, out.retries, 0, 65535)) {
                error = "--retries " + v + ": expected 0 to 65535";
                return false;
            }
        } else if (name == "--wait") {
            if (!value(v)) return false;
            std::int64_t seconds = 0;
            if (!Number(v, seconds, 0, 86400)) {
                error = "--wait " + v + ": expected seconds from 0 to 86400";
                return false;
            }
            out.waitMs = seconds * 1000;
        } else if (name == "--device-table") {
            if (!value(v)) return false;
            out.deviceTable = v;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (out.help) return true;
    if (out.net && out.serial) {
        error = "--net and --serial exclude each other";
        return false;
    }
    struct Arity {
        const char* command;
        std::size_t min, max;
    };
    static constexpr Arity kArities[] = {{"ls", 0, 1},    {"get", 1, 2},   {"put", 1, 2},
                                         {"rm", 1, 1},    {"mkdir", 1, 1}, {"rmdir", 1, 1},
                                         {"search", 2, 2}, {"dnc", 1, 1},  {"state", 0, 0}};
    if (out.command.empty()) {
        error = "no command given";
        return false;
    }
    for (const auto& a : kArities) {
        if (out.command != a.command) continue;
        if (out.args.size() < a.min || out.args.size() > a.max) {
            error = out.command + ": wrong number of arguments";
            return false;
        }
        if (out.verify && out.command != "put") {
            error = "--verify goes with put";
            return false;
        }
        return true;
    }
    error = "unknown command " + out.command;
    return false;
}

}  // namespace ncferry::cli
