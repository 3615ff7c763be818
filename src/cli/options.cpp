/*
 * Turns the words of the command line into an Options value, or into one error text. ParseOptions
 * walks the words once: each option is looked up in kOptions, whose row checks and stores the
 * value, and the other words become the command and its arguments. Options tied to certain
 * commands are noted on the way and compared with the command's row in kCommands only at the end,
 * since they may stand before the command. The usage text is written by hand beside these tables
 * and has to be kept in step with them.
 */
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "dnc/restart.h"
#include "protocol/serial_link.h"

#ifndef NCFERRY_VERSION
// VersionText joins this to its neighbours as adjacent string literals, so a build that defines it
// must give a quoted string.
#define NCFERRY_VERSION "unknown"
#endif

namespace ncferry::cli {

namespace {

// A decimal number, the whole text, finite.
bool Decimal(const std::string& text, double& out) {
    // strtod stops at the first character it cannot use, so "12mm" leaves `end` on the m and is
    // refused. A number too large for a double comes back infinite and fails the last test, as do
    // "inf" and "nan". `out` is written even on failure, which is why the callers pass a local
    // variable and store it only after success.
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(out);
}

// Reads a whole number within low..high; both limits must fit T. from_chars takes neither leading
// spaces nor a plus sign, and `out` is left alone on failure.
template <typename T>
bool Number(const std::string& text, T& out, long long low, long long high) {
    // Parsed at full width first, so that the range is tested before the narrowing cast: a port of
    // 65536 is refused here, where a 16-bit variable would have wrapped to 0.
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    out = static_cast<T>(value);
    return true;
}

// One row for each command. ParseOptions takes the first row whose name matches, then checks the
// argument count, both limits included, and the options given.
struct CommandRule {
    const char* name;
    std::size_t minArgs, maxArgs;
    const char* flags;  // the command's own options, by their letters: r v f p c a
};

// v --verify, f --force, r -r, p -p, c --no-clobber, a --as, l --from-line, z --safe-z,
// d --plunge-feed, y --yes, s the stall alarm's options, i --since, n --nc, o -o, w --view,
// x --size, R --remote, P --rapid, D --dry-run
constexpr CommandRule kCommands[] = {
    {"ls", 0, 1, ""},       {"get", 1, 4096, "vfrD"}, {"put", 1, 4096, "vfrcaD"},
    {"rm", 1, 4096, "ryD"}, {"mkdir", 1, 1, "p"},     {"rmdir", 1, 1, ""},
    {"search", 2, 2, ""},   {"dnc", 1, 1, "lzdys"},   {"state", 0, 0, ""},
    {"machines", 0, 2, ""}, {"log", 0, 0, "in"},      {"plot", 1, 1, "owxRP"},
};


// A value that may not be empty; `what` says what it names.
bool Required(const std::string& name, const std::string& v, const char* what, std::string& error) {
    // The setters store the value before they call this, so an empty one may already be in Options
    // when false comes back; after a failed parse the Options must not be used.
    if (v.empty()) error = name + " needs " + what;
    return !v.empty();
}

template <typename T>
bool NumberOption(const std::string& name, const std::string& v, T& out, long long low,
                  long long high, const char* expected, std::string& error) {
    if (Number(v, out, low, high)) return true;
    // The message repeats the value as typed, for example "--port 70000: expected 1 to 65535".
    error = name + " " + v + ": " + expected;
    return false;
}

// Every option: its name, whether a value follows, the letter a command's rule must list for
// it (0: it goes with every command), and what it sets.
struct OptionRow {
    const char* name;
    bool takesValue;
    char command;
    // A setter returns false only after filling `error`. It is a plain function pointer, so the
    // lambdas in the table cannot capture anything and work on their parameters alone.
    bool (*set)(Options& out, const std::string& name, const std::string& v, std::string& error);
};

// The head of each setter in the table; the body follows the macro in the row. Rows without a
// value return the assignment itself, which is true.
#define NCFERRY_SET [](Options & o, [[maybe_unused]] const std::string& name, \
                       [[maybe_unused]] const std::string& v, [[maybe_unused]] std::string& error) -> bool

constexpr OptionRow kOptions[] = {
    {"--help", false, 0, NCFERRY_SET { return o.help = true; }},
    {"--version", false, 0, NCFERRY_SET { return o.version = true; }},
    {"--json", false, 0, NCFERRY_SET { return o.json = true; }},
    {"--quiet", false, 0, NCFERRY_SET { return o.quiet = true; }},
    {"--verbose", false, 0, NCFERRY_SET { return o.verbose = true; }},
    {"--verify", false, 'v', NCFERRY_SET { return o.verify = true; }},
    {"--force", false, 'f', NCFERRY_SET { return o.force = true; }},
    {"--no-clobber", false, 'c', NCFERRY_SET { return o.noClobber = true; }},
    {"--recursive", false, 'r', NCFERRY_SET { return o.recursive = true; }},
    {"--parents", false, 'p', NCFERRY_SET { return o.parents = true; }},
    {"--yes", false, 'y', NCFERRY_SET { return o.yes = true; }},
    {"--dry-run", false, 'D', NCFERRY_SET { return o.dryRun = true; }},
    {"--remote", false, 'R', NCFERRY_SET { return o.remote = true; }},
    {"--log", true, 0, NCFERRY_SET {
         o.log = v;
         return Required(name, v, "a file", error);
     }},
    {"--from-line", true, 'l', NCFERRY_SET {
         return NumberOption(name, v, o.fromLine, 1, 1'000'000'000, "expected a line number from 1", error);
     }},
    {"--safe-z", true, 'z', NCFERRY_SET {
         double z = 0;
         if (!Decimal(v, z)) {
             // Zero and negative heights are accepted; the text only has to be a finite number.
             error = name + " " + v + ": expected a number";
             return false;
         }
         o.safeZ = z;
         return true;
     }},
    {"--plunge-feed", true, 'd', NCFERRY_SET {
         double feed = 0;
         if (!Decimal(v, feed) || !(feed > 0 && feed <= dnc::kMaxPlungeFeed)) {
             // The limit is spelled out in this text, so it has to change together with
             // dnc::kMaxPlungeFeed.
             error = name + " " + v + ": expected a feed above 0, at most 1000000";
             return false;
         }
         o.plungeFeed = feed;
         return true;
     }},
    {"--stall-after", true, 's', NCFERRY_SET {
         std::int64_t seconds = 0;
         if (!NumberOption(name, v, seconds, 0, 86400, "expected seconds from 0 to 86400", error)) return false;
         o.stallAfterMs = seconds * 1000;
         return true;
     }},
    {"--idle-after", true, 's', NCFERRY_SET {
         std::int64_t seconds = 0;
         if (!NumberOption(name, v, seconds, 0, 86400, "expected seconds from 0 to 86400", error)) return false;
         o.idleAfterMs = seconds * 1000;
         return true;
     }},
    {"--on-stall", true, 's', NCFERRY_SET {
         o.onStall = v;
         return true;
     }},
    {"--output", true, 'o', NCFERRY_SET {
         o.output = v;
         return Required(name, v, "a file", error);
     }},
    {"--view", true, 'w', NCFERRY_SET {
         if (v != "xy" && v != "xz" && v != "yz" && v != "iso") {
             // The comparison is exact, so capitals such as XY are refused.
             error = name + " " + v + ": expected xy, xz, yz or iso";
             return false;
         }
         o.view = v;
         return true;
     }},
    {"--size", true, 'x', NCFERRY_SET {
         const auto x = v.find('x');
         int w = 0, h = 0;
         if (x == std::string::npos || !Number(v.substr(0, x), w, 16, 20000) ||
             !Number(v.substr(x + 1), h, 16, 20000)) {
             // The text is cut at the first x: 800x600 gives 800 and 600. In 800x the height is
             // empty, and in 800x600x2 it is "600x2", so Number refuses both.
             error = name + " " + v + ": expected WIDTHxHEIGHT in pixels, 16 to 20000 each";
             return false;
         }
         o.size = std::pair{w, h};
         return true;
     }},
    {"--rapid", true, 'P', NCFERRY_SET {
         double rate = 0;
         if (!Decimal(v, rate) || !(rate >= 1 && rate <= 1e6)) {
             // Both ends are allowed, so a rate of 1 passes and 0.5 does not.
             error = name + " " + v + ": expected mm per minute from 1 to 1000000";
             return false;
         }
         o.rapidRate = rate;
         return true;
     }},
    {"--since", true, 'i', NCFERRY_SET {
         o.since = v;
         return true;
     }},
    {"--nc", true, 'n', NCFERRY_SET {
         o.nc = v;
         return true;
     }},
    {"--as", true, 'a', NCFERRY_SET {
         o.as = v;
         return true;
     }},
    {"--machine", true, 0, NCFERRY_SET {
         o.machine = v;
         return Required(name, v, "a name", error);
     }},
    {"--net", true, 0, NCFERRY_SET {
         o.net = v;
         return Required(name, v, "an address or host name", error);
     }},
    {"--port", true, 0, NCFERRY_SET {
         std::uint16_t port = 0;
         if (!NumberOption(name, v, port, 1, 65535, "expected 1 to 65535", error)) return false;
         o.port = port;
         return true;
     }},
    {"--serial", true, 0, NCFERRY_SET {
         o.serial = v;
         return Required(name, v, "a device", error);
     }},
    {"--baud", true, 0, NCFERRY_SET {
         const int index = BaudIndexOf(v);
         if (index < 0) error = name + " " + v + ": not one of the 20 speeds";
         o.baudIndex = index < 0 ? o.baudIndex : index;
         return index >= 0;
     }},
    {"--id", true, 0, NCFERRY_SET {
         std::uint8_t id = 0;
         if (!NumberOption(name, v, id, 1, 100, "expected 1 to 100", error)) return false;
         o.id = id;
         return true;
     }},
    {"--timeout", true, 0, NCFERRY_SET {
         return NumberOption(name, v, o.timeoutMs, 1, 3600000, "expected milliseconds from 1", error);
     }},
    // Bounded so that no exchange against a silent NC outlives a working day.
    {"--retries", true, 0, NCFERRY_SET {
         return NumberOption(name, v, o.retries, 0, 65535, "expected 0 to 65535", error);
     }},
    {"--wait", true, 0, NCFERRY_SET {
         std::int64_t seconds = 0;
         if (!NumberOption(name, v, seconds, 0, 86400, "expected seconds from 0 to 86400", error)) return false;
         o.waitMs = seconds * 1000;
         return true;
     }},
    {"--device-table", true, 0, NCFERRY_SET {
         o.deviceTable = v;
         return true;
     }},
};

#undef NCFERRY_SET

// The letters that may be bundled (-rv): options without a value.
const OptionRow* ShortOption(char letter) {
    // These are the letters a user types, not those in the command column of kOptions: a typed -v
    // means --verbose, while 'v' in a command's rule stands for --verify. -m and -o are absent
    // because they take a value; ParseOptions handles them itself. A letter added here must belong
    // to a row without a value.
    const char* name = letter == 'h'   ? "--help"
                       : letter == 'q' ? "--quiet"
                       : letter == 'v' ? "--verbose"
                       : letter == 'r' ? "--recursive"
                       : letter == 'p' ? "--parents"
                                       : nullptr;
    for (const OptionRow& row : kOptions) {
        // The null test comes first, since comparing a string_view with a null pointer is
        // undefined.
        if (name != nullptr && std::string_view(row.name) == name) return &row;
    }
    return nullptr;
}

}  // namespace

int BaudIndexOf(const std::string& text) {
    // Names are compared as text, not as numbers, so 134.5 has to be turned into the table's
    // spelling first, and 0115200 matches nothing.
    const std::string name = text == "134.5" ? "134" : text;
    for (int i = 0; i < protocol::kBaudCount; ++i) {
        // The position in the table is what Options keeps. Reordering the table would therefore
        // also change the speed behind the fallback index 16 in Options::BaudIndex.
        if (name == protocol::BaudTable[i].name) return i;
    }
    return -1;
}

// Goes by the name alone. plot is left out because its need for the NC depends on --remote, which
// IsOffline takes into account.
bool IsOfflineCommand(const std::string& command) {
    return command == "machines" || command == "log";
}

bool IsOffline(const Options& options) {
    return IsOfflineCommand(options.command) || (options.command == "plot" && !options.remote);
}

std::string VersionText() { return "ncferry " NCFERRY_VERSION "\n"; }

// The defaults and ranges in this text are copies: 30 seconds for --stall-after is stallAfterMs =
// 30'000 in Options, and 502 is the fallback in Options::Port. A change there, or in the two
// tables, has to be repeated here.
std::string UsageText() {
    return "Usage: ncferry [options] COMMAND [ARGS]\n"
           "\n"
           "Commands:\n"
           "  ls [PATH]              list an NC directory (default: the root), or the\n"
           "                         rows of a file or of a pattern's matches\n"
           "  get REMOTE [LOCAL]     read NC files; LOCAL - or absent is stdout (one file)\n"
           "    -r                   whole directory trees\n"
           "    --verify             read each file twice and compare\n"
           "    --force              replace a local file its permissions protect\n"
           "    --dry-run            list what would be read; write nothing\n"
           "  put LOCAL... [REMOTE]  send files; LOCAL - is stdin (REMOTE needed then);\n"
           "                         REMOTE ending in / is a directory (default: the root)\n"
           "    -r                   whole directory trees, making NC directories as needed;\n"
           "                         LOCAL ending in / sends what the folder holds (put -r\n"
           "                         bk/ / restores a get -r / bk)\n"
           "    --verify             read each file back and compare\n"
           "    --as NAME            the name on the NC\n"
           "    --no-clobber         never replace a file the NC has\n"
           "    --force              replace the NC's protected system file\n"
           "    --dry-run            list what would be sent and created; send nothing\n"
           "  rm REMOTE...           delete files; more than one is asked about first\n"
           "    -r                   directories too, with everything in them\n"
           "    --yes                delete several without asking\n"
           "    --dry-run            list what would be deleted; delete nothing\n"
           "  mkdir [-p] REMOTE      create a directory (-p: and its parents, if missing)\n"
           "  rmdir REMOTE           delete a directory\n"
           "  search FIRST LAST      print each device ID that answers\n"
           "  dnc FILE               stream a part program while the NC machines (- stdin)\n"
           "    --from-line N        restart at line N after the modal state lines 1..N-1\n"
           "                         left; the preamble is shown and must be confirmed\n"
           "    --safe-z Z           the restart's safe height (highest Z before line N)\n"
           "    --plunge-feed F      the restart's feed down to the cut (default: that of\n"
           "                         the program's last move down in Z before line N)\n"
           "    --yes                send the restart without asking\n"
           "    --stall-after S      alarm when the NC is silent S seconds (30; 0 off)\n"
           "    --idle-after S       alarm when no block was taken S seconds (off)\n"
           "    --on-stall COMMAND   run COMMAND (sh -c; cmd /c on Windows) when an alarm\n"
           "                         is raised or clears\n"
           "  state                  read the NC's state record\n"
           "  machines [import FILE] list the named machines, or print an IpAddr.dat\n"
           "                         as machines.conf text\n"
           "  log [--since WHEN] [--nc NAME]  the transfer log as a table (WHEN: a date,\n"
           "                         2026-12-16 10:00, or 2h, 3d)\n"
           "  plot FILE              draw a part program's toolpath as SVG and print its\n"
           "                         extents, lengths, time and problems (- stdin)\n"
           "    -o OUT.svg           where the SVG goes (FILE's name .svg; - stdout;\n"
           "                         needed when FILE is -)\n"
           "    --view V             xy, xz, yz or iso (xy)\n"
           "    --size WxH           the picture in pixels (800x600)\n"
           "    --rapid RATE         rapid rate for the time, mm/min (10000)\n"
           "    --remote             FILE is on the NC ('/PRG/O0001.NC')\n"
           "REMOTE of ls, get and rm may hold * and ? in any component (get '/*/*.NC' out/),\n"
           "matched against the listings; they are never sent to the NC.\n"
           "\n"
           "Options:\n"
           "  -m, --machine NAME     a machine of ~/.config/ncferry/machines.conf\n"
           "  --net ADDRESS          UDP to the NC at this IPv4 address or host name\n"
           "  --port N               its UDP port (502)\n"
           "  --serial DEVICE        a serial line: a terminal path, or COMn\n"
           "  --baud SPEED           the line's speed (115200): 50 75 110 134.5 150 300 600\n"
           "                         1200 1800 2400 4800 7200 9600 19200 38400 57600 115200\n"
           "                         230400 460800 921600\n"
           "  --id N                 the NC's device ID, 1 to 100 (1)\n"
           "  --timeout MS           serial reply time-out in milliseconds (600)\n"
           "  --retries N            resends after a failed attempt, 0 to 65535 (5)\n"
           "  --device-table FILE    the device table (IpAddr.dat format)\n"
           "  --wait SECONDS         wait for another program that holds the NC (0)\n"
           "  --json                 the outcome as JSON on stdout, errors included\n"
           "  --log FILE             the transfer log (NCFERRY_LOG; default\n"
           "                         ~/.local/state/ncferry/transfers.jsonl)\n"
           "  -q, --quiet            no progress and no notes\n"
           "  -v, --verbose          each retry and time-out, link counts, SHA-256\n"
           "  -h, --help             this text\n"
           "  --version              the version\n"
           "\n"
           "Without -m, --net or --serial the link stored in ./IpAddr.dat is used.\n"
           "Type remote paths with / ('/PRG/A.NC'): the shell eats an unquoted backslash,\n"
           "so \\PRG\\A.NC arrives as PRGA.NC; quote it as '\\PRG\\A.NC' if you must.\n"
           "Ctrl-C stops as Esc does in the window: the abort block goes out; a second\n"
           "Ctrl-C ends at once.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    the NC answered with an error or a refusal\n"
           "  2    usage, or a name the NC cannot hold\n"
           "  3    a local file error\n"
           "  4    no valid reply from the NC: time-out, garbled replies, the port cannot\n"
           "       be opened, or another program of this workstation holds the NC\n"
           "  141  stdout was closed early (a pipe); the transfer was broken off\n"
           "  128+ a signal stopped it: 130 Ctrl-C, 143 SIGTERM, 129 SIGHUP\n"
           "With several files, the highest status of them.\n";
}

// Works in two stages: the loop reads every word and stops at the first fault, then the checks
// that need the whole line follow. An option given twice keeps its last value.
bool ParseOptions(const std::vector<std::string>& argv, Options& out, std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse survives in a reused object.
    out = Options{};
    // The options given that belong to some commands only: their letter and name as typed.
    std::vector<std::pair<char, std::string>> seen;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // A lone "-" is too short to be an option, so it stays an argument and can stand for stdin
        // or stdout.
        const bool isOption = !optionsEnded && arg.size() >= 2 && arg[0] == '-';
        if (!isOption) {
            (out.command.empty() ? out.command : out.args.emplace_back()) = arg;
            continue;
        }
        // Only the first "--" is dropped. Every word after it is taken as it stands, so a file
        // whose name begins with a dash can be given: rm -- -A.NC.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        // Kept optional so that "--as=" (an empty value) differs from "--as" (the value is the
        // next word).
        std::optional<std::string> inlineValue;
        if (arg[1] != '-') {
            // Short options; letters that take no value may be bundled (-rv).
            if (arg == "-m") {
                // Only the bare -m is known. A value joined to it, as in -mNAME, goes to the loop
                // for bundled letters and ends as "unknown option -m".
                name = "--machine";
            } else if (arg == "-o") {
                name = "--output";
            } else {
                // With -rv, r sets `recursive` and is noted for the command check; v sets
                // `verbose`, whose row has the letter 0, so it is not noted.
                for (std::size_t k = 1; k < arg.size(); ++k) {
                    const OptionRow* row = ShortOption(arg[k]);
                    if (row == nullptr) {
                        error = std::string("unknown option -") + arg[k];
                        return false;
                    }
                    // The result can be ignored: ShortOption yields only rows without a value, and
                    // their setters return true.
                    row->set(out, row->name, "", error);
                    if (row->command) seen.emplace_back(row->command, std::string("-") + arg[k]);
                }
                // Bundled letters are fully handled at this point, so the lookup by long name
                // below is skipped.
                continue;
            }
        } else if (const auto eq = arg.find('='); eq != std::string::npos) {
            // Cut at the first equals sign, so the value may hold more of them: --on-stall=A=1
            // gives the value "A=1".
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& r : kOptions) {
            // Only the full name matches, no abbreviation. The loop runs to its end, so names must
            // stay unique: with two equal rows the later one would win.
            if (name == r.name) row = &r;
        }
        if (row == nullptr) {
            error = "unknown option " + name;
            return false;
        }
        std::string v;
        if (!row->takesValue) {
            // Even an empty value counts, so "--json=" is refused.
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
        } else if (inlineValue) {
            v = *inlineValue;
        } else if (i + 1 < argv.size()) {
            // The next word is taken whatever it looks like, which lets --safe-z -5 and --output -
            // work; it also means that --log --json names a log file "--json". Advancing i keeps
            // the word from being read again as an argument.
            v = argv[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
        if (!row->set(out, name, v, error)) return false;
        // Remembers the spelling for a later message: -o is reported as typed, not as --output. -m
        // needs no such care, as its row goes with every command and is never noted.
        if (row->command) seen.emplace_back(row->command, arg == "-o" ? arg : name);
    }
    // Help and version need no command and skip the checks below, so a caller has to look at these
    // two flags before it uses `command`. A faulty option anywhere on the line has already failed
    // by now, even beside --help.
    if (out.help || out.version) return true;
    int links = 0;
    // Each kind of link counts once however often it was given: two --net options leave one link,
    // the later, while --net with --serial makes two and is refused. None at all is allowed here.
    for (const bool given : {out.net.has_value(), out.serial.has_value(), out.machine.has_value()})
        links += given;
    if (links > 1) {
        error = "--net, --serial and --machine exclude each other";
        return false;
    }
    if (out.command.empty()) {
        error = "no command given";
        return false;
    }
    for (const auto& c : kCommands) {
        if (out.command != c.name) continue;
        if (out.args.size() < c.minArgs || out.args.size() > c.maxArgs) {
            error = out.command + ": wrong number of arguments";
            return false;
        }
        // Done only now because an option may precede its command, as in "-r get /A". For "-r ls"
        // the letter r is not in the empty list of ls, and the message reads "-r does not go with
        // ls".
        for (const auto& [letter, given] : seen) {
            if (std::string_view(c.flags).find(letter) != std::string_view::npos) continue;
            error = given + " does not go with " + out.command;
            return false;
        }
        // The table can only say 0 to 2 arguments. This narrows it to none or exactly two, so
        // "machines import" without a file is refused.
        if (out.command == "machines" && !out.args.empty() &&
            (out.args[0] != "import" || out.args.size() != 2)) {
            error = "machines: expected no arguments, or import FILE";
            return false;
        }
        return true;
    }
    // Reached only when no row matched, since a row that matches returns from inside the loop.
    error = "unknown command " + out.command;
    return false;
}

}  // namespace ncferry::cli
