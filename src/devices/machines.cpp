#include "devices/machines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "protocol/ipv4_text.h"
#include "fileservice/local_file.h"

namespace ncferry::devices {

namespace {

using protocol::LinkMode;

enum Key { kLink, kAddress, kPort, kId, kSerial, kBaud, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeyNames{"link", "address", "port",
                                                            "id",   "serial",  "baud"};
constexpr std::string_view kKnownKeys = "link, address, port, id, serial, baud";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr int kMaxDeviceId = kDeviceCount - 1;

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Control characters shown as \xNN, so a problem or a comment can never break a line or drive
// the terminal; `alsoQuote` escapes the quote and backslash of a quoted text as well.
std::string Escaped(std::string_view s, bool alsoQuote = false) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        if (IsControl(c) || (alsoQuote && (c == '"' || c == '\\'))) {
            const auto u = static_cast<unsigned char>(c);
            out += "\\x";
            out += kDigits[u >> 4];
            out += kDigits[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Quoted(std::string_view s) {
    return "'" + Escaped(s) + "'";
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low,
                                         std::uint32_t high) {
    // Digits only: no sign, no spaces, no hex; the length bound keeps the value in range.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// An IPv4 address, or a name the resolver may look up. Something that looks like a number
// must be a whole dotted address: "10.1" is a typing error here, not the resolver's 10.0.0.1.
bool IsAddress(std::string_view text) {
    constexpr std::size_t kMaxHostName = 253;
    constexpr std::size_t kMaxLabel = 63;
    if (text.empty() || text.size() > kMaxHostName) return false;
    if (std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; })) {
        return protocol::IsIpv4Address(text);
    }
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view label = text.substr(0, dot);
        // Underscores are no DNS, but hosts files hold them.
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' ||
            label.back() == '-' || !std::all_of(label.begin(), label.end(), [](char c) {
                return IsAlnum(c) || c == '-' || c == '_';
            })) {
            return false;
        }
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

std::optional<int> BaudIndexOf(std::string_view text) {
    // The 134.5 baud line keeps its traditional name in the table's short form.
    if (text == "134.5") text = "134";
    for (int i = 0; i < protocol::kBaudCount; ++i) {
        if (text == protocol::BaudTable[static_cast<std::size_t>(i)].name) return i;
    }
    return std::nullopt;
}

std::string BaudNames() {
    std::string names;
    for (const auto& row : protocol::BaudTable) {
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names;
}

struct Section {
    std::string name;
    int line = 0;
    bool bad = false;                      // a problem already keeps it out
    std::array<int, kKeyCount> keyLine{};  // where each key was given; 0 when it was not
    std::vector<std::pair<int, std::string>> problems;  // what keeps it out, by line
    std::optional<LinkMode> link;
    Machine machine;
};

// The position of the first of `chars` in `text`, or of a ';' comment after white space,
// whichever comes first (the reading of the INI files this format follows).
std::size_t FindOrComment(std::string_view text, std::string_view chars) {
    bool afterSpace = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (chars.find(c) != std::string_view::npos || (afterSpace && c == ';')) return i;
        afterSpace = c == ' ' || c == '\t';
    }
    return text.size();
}

// Reads the file one line at a time, so every problem gets its line: section headers, keys
// ("key = value" or "key: value", a ';' after white space starts a comment), comments and
// what is too long or holds a zero byte.
class Parser {
  public:
    Parser(std::string_view text, std::string_view label) : rest_(text), label_(label) {}

    MachinesFile Run() {
        if (rest_.size() > kMaxMachinesFileSize) {
            Problem(0, "larger than " + std::to_string(kMaxMachinesFileSize) + " bytes; not read");
            return Result();
        }
        while (!rest_.empty()) NextLine();
        for (Section& s : sections_) Finish(s);
        return Result();
    }

  private:
    void NextLine() {
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        ++line_;
        if (line_ == 1 && line.starts_with(kBom)) line.remove_prefix(kBom.size());
        if (line.ends_with('\r')) line.remove_suffix(1);  // a CR LF line break

        // One rule for every line, whatever it holds: white space and comments count too.
        if (line.size() > kMaxMachinesLineLength || line.find('\0') != std::string_view::npos) {
            const std::string what = line.size() > kMaxMachinesLineLength
                                         ? "line is longer than " +
                                               std::to_string(kMaxMachinesLineLength) +
                                               " characters"
                                         : "line holds a zero byte";
            line = Trim(line);
            // An unread key keeps its machine out; an unread header takes its keys with it,
            // and the machine it names, when its name can be read, is left out with it.
            if (!line.empty() && line.front() == '[') {
                EnterBrokenSection(line, what);
            } else {
                Fail(line_, what);
            }
            return;
        }
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            OnHeader(line);
            return;
        }
        const std::size_t delimiter = FindOrComment(line, "=:");
        if (delimiter == line.size() || line[delimiter] == ';') {
            Fail(line_, "expected 'key = value'");
            return;
        }
        std::string_view value = Trim(line.substr(delimiter + 1));
        value = Trim(value.substr(0, FindOrComment(value, {})));
        OnKey(Trim(line.substr(0, delimiter)), value);
    }

    void OnHeader(std::string_view line) {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) {
            EnterBrokenSection(line, "section header has no closing ']'");
            return;
        }
        if (sections_.size() == kMaxMachines) {
            Problem(line_, "more than " + std::to_string(kMaxMachines) +
                               " machines; this one and the rest are left out");
        }
        if (sections_.size() >= kMaxMachines) {
            current_ = -1;
            brokenSection_ = true;
            return;
        }
        const std::string_view name = line.substr(1, close - 1);
        const std::string_view after = Trim(line.substr(close + 1));
        Section s;
        s.name = name;
        s.line = line_;
        current_ = static_cast<int>(sections_.size());
        brokenSection_ = false;
        if (!after.empty() && after.front() != ';' && after.front() != '#') {
            SectionProblem(s, line_, "text after the section header's ']'");
        }
        if (name.empty()) {
            SectionProblem(s, line_, "section name is empty");
        } else if (name.size() > kMaxMachineNameLength) {
            SectionProblem(s, line_,
                           "section name is longer than " + std::to_string(kMaxMachineNameLength) +
                               " characters");
        } else if (std::any_of(name.begin(), name.end(), [](char c) {
                       return IsBlank(c) || IsControl(c) || c == '=' || c == '[';
                   })) {
            SectionProblem(
                s, line_,
                "section name " + Quoted(name) + " holds a space, '=', '[' or a control character");
        } else {
            CheckUnique(s);
        }
        sections_.push_back(std::move(s));
    }

    // A name given twice: neither may be used, for which of the two was meant is not known.
    void CheckUnique(Section& s) {
        const auto first = std::find_if(sections_.begin(), sections_.end(),
                                        [&](const Section& o) { return o.name == s.name; });
        if (first == sections_.end()) return;
        const std::string what = "machine " + Quoted(s.name) + " is already defined at line " +
                                 std::to_string(first->line);
        SectionProblem(s, line_, what);
        first->bad = true;
        if (first->problems.size() < kMaxMachineProblems) first->problems.emplace_back(line_, what);
    }

    // Keys after a header that could not be read belong to no machine; they are not reported
    // one by one, as the header's problem covers them. When the header's name can be read, its
    // machine is left out for that problem, so the name says why it cannot be used.
    void EnterBrokenSection(std::string_view header, const std::string& what) {
        current_ = -1;
        brokenSection_ = true;
        const std::size_t close = header.find(']');
        const std::string_view name =
            close == std::string_view::npos ? std::string_view{} : header.substr(1, close - 1);
        if (name.empty() || name.size() > kMaxMachineNameLength ||
            sections_.size() >= kMaxMachines) {
            Problem(line_, what);
            return;
        }
        Section s;
        s.name = name;
        s.line = line_;
        SectionProblem(s, line_, what);
        CheckUnique(s);
        sections_.push_back(std::move(s));
    }

    void OnKey(std::string_view name, std::string_view value) {
        if (current_ < 0) {
            if (!brokenSection_)
                Problem(line_, "key " + Quoted(name) + " comes before any [section]");
            return;
        }
        Section& s = sections_[static_cast<std::size_t>(current_)];
        const auto fail = [&](const std::string& what) { SectionProblem(s, line_, what); };
        const auto known = std::find_if(kKeyNames.begin(), kKeyNames.end(),
                                        [&](std::string_view k) { return EqualsNoCase(k, name); });
        if (known == kKeyNames.end()) {
            fail("unknown key " + Quoted(name) + " (known: " + std::string(kKnownKeys) + ")");
            return;
        }
        const auto key = static_cast<Key>(known - kKeyNames.begin());
        const std::string keyName(*known);
        int& seenAt = s.keyLine[static_cast<std::size_t>(key)];
        if (seenAt != 0) {
            fail("'" + keyName + "' is given twice (first at line " + std::to_string(seenAt) + ")");
            return;
        }
        seenAt = line_;
        if (value.empty()) {
            fail("'" + keyName + "' has no value");
            return;
        }
        if (std::any_of(value.begin(), value.end(), IsControl)) {
            fail("'" + keyName + "' holds a control character");
            return;
        }
        Machine& m = s.machine;
        switch (key) {
            case kLink:
                if (EqualsNoCase(value, "net")) {
                    s.link = LinkMode::Net;
                } else if (EqualsNoCase(value, "serial")) {
                    s.link = LinkMode::Com;
                } else {
                    fail("link must be net or serial, not " + Quoted(value));
                }
                break;
            case kAddress:
                if (IsAddress(value)) {
                    m.address = value;
                } else {
                    fail("address " + Quoted(value) +
                         " is neither an IPv4 address nor a host name");
                }
                break;
            case kPort:
                if (auto port = ParseNumber(value, 1, 65535)) {
                    m.port = static_cast<std::uint16_t>(*port);
                } else {
                    fail("port must be a number from 1 to 65535, not " + Quoted(value));
                }
                break;
            case kId:
                if (auto id = ParseNumber(value, 1, kMaxDeviceId)) {
                    m.id = static_cast<std::uint8_t>(*id);
                } else {
                    fail("id must be a device ID from 1 to " + std::to_string(kMaxDeviceId) +
                         ", not " + Quoted(value));
                }
                break;
            case kSerial:
                m.serial = value;
                break;
            case kBaud:
                if (auto index = BaudIndexOf(value)) {
                    m.baudIndex = *index;
                } else {
                    fail("baud must be one of " + BaudNames() + ", not " + Quoted(value));
                }
                break;
            case kKeyCount:
                break;
        }
    }

    void Finish(Section& s) {
        if (s.bad) return;
        const bool hasAddress = s.keyLine[kAddress] != 0;
        const bool hasSerial = s.keyLine[kSerial] != 0;
        const std::string who = "machine " + Quoted(s.name);
        if (!s.link) {
            if (hasAddress == hasSerial) {
                SectionProblem(s, s.line,
                               who + (hasAddress ? " has an address and a serial device: say "
                                                   "which with link = net or link = serial"
                                                 : " has neither an address nor a serial device"));
                return;
            }
            s.link = hasAddress ? LinkMode::Net : LinkMode::Com;
        }
        if (*s.link == LinkMode::Net && !hasAddress) {
            SectionProblem(s, s.line, who + " uses link = net but has no address");
            return;
        }
        if (*s.link == LinkMode::Com && !hasSerial) {
            SectionProblem(s, s.line, who + " uses link = serial but has no serial device");
            return;
        }
        Machine m = std::move(s.machine);
        m.name = s.name;
        m.link = *s.link;
        m.line = s.line;
        out_.machines.push_back(std::move(m));
    }

    void Fail(int line, const std::string& what) {
        if (current_ >= 0) {
            SectionProblem(sections_[static_cast<std::size_t>(current_)], line, what);
        } else {
            Problem(line, what);
        }
    }

    // A problem that keeps the section's machine out.
    void SectionProblem(Section& s, int line, const std::string& what) {
        Problem(line, what);
        s.bad = true;
        if (s.problems.size() < kMaxMachineProblems) s.problems.emplace_back(line, what);
    }

    void Problem(int line, std::string what) {
        if (problems_.size() < kMaxMachineProblems) {
            problems_.emplace_back(line, std::move(what));
        } else {
            ++dropped_;
        }
    }

    MachinesFile Result() {
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::string label = Escaped(label_);
        const auto text = [&](int line, const std::string& what) {
            return label + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what;
        };
        for (const auto& [line, what] : problems_) out_.problems.push_back(text(line, what));
        for (Section& s : sections_) {
            if (!s.bad || s.name.empty()) continue;
            std::stable_sort(s.problems.begin(), s.problems.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            LeftOutMachine m{s.name, {}};
            for (const auto& [line, what] : s.problems) m.problems.push_back(text(line, what));
            out_.leftOut.push_back(std::move(m));
        }
        if (dropped_ > 0) {
            out_.problems.push_back(label + ": " + std::to_string(dropped_) +
                                    " more problems not shown");
        }
        return std::move(out_);
    }

    std::string_view rest_;
    std::string_view label_;
    int line_ = 0;
    int current_ = -1;  // the section keys go to
    bool brokenSection_ = false;
    std::vector<Section> sections_;
    std::vector<std::pair<int, std::string>> problems_;
    std::size_t dropped_ = 0;
    MachinesFile out_;
};

// Keeps each value on its own line whatever the caller put in it.
std::string OneLine(std::string_view s) {
    std::string out(s);
    std::replace_if(out.begin(), out.end(), IsControl, '?');
    return out;
}

}  // namespace

MachinesFile ParseMachines(std::string_view text, std::string_view fileLabel) {
    return Parser(text, fileLabel).Run();
}

MachinesFile LoadMachines(const std::string& path) {
    MachinesFile out;
    const auto problem = [&](const std::string& what) {
        out.problems.push_back(Escaped(path) + ": " + what);
        out.unread = true;
        return out;
    };
    // A FIFO in its place cannot hang the start-up.
    fileservice::LocalFile file;
    if (!file.Open(path)) {
        if (file.Missing()) return out;  // no machines named yet
        if (file.NotRegular()) return problem("not a regular file");
        return problem("cannot open: " + file.Error());
    }
    // One byte more than allowed tells a file that is too large from one that just fits.
    std::string text;
    text.resize(kMaxMachinesFileSize + 1);
    const std::ptrdiff_t got = file.Read(text.data(), text.size());
    if (got < 0) return problem("cannot read: " + file.Error());
    text.resize(static_cast<std::size_t>(got));
    out = ParseMachines(text, path);
    out.unread = text.size() > kMaxMachinesFileSize;
    return out;
}

std::string EscapeControls(std::string_view text) {
    return Escaped(text);
}

const Machine* FindMachine(const MachinesFile& file, std::string_view name) {
    const auto it = std::find_if(file.machines.begin(), file.machines.end(),
                                 [&](const Machine& m) { return m.name == name; });
    return it == file.machines.end() ? nullptr : &*it;
}

std::vector<std::string> WhyLeftOut(const MachinesFile& file, std::string_view name) {
    std::vector<std::string> why;
    for (const LeftOutMachine& m : file.leftOut) {
        if (m.name != name) continue;
        for (const std::string& p : m.problems) {
            // A name given twice carries that problem in both of its sections.
            if (std::find(why.begin(), why.end(), p) == why.end()) why.push_back(p);
        }
    }
    return why;
}

std::string FormatMachines(const std::vector<Machine>& machines) {
    std::string out;
    for (const Machine& m : machines) {
        if (!out.empty()) out += '\n';
        out += "[" + OneLine(m.name) + "]\n";
        out += m.link == LinkMode::Com ? "link = serial\n" : "link = net\n";
        // The other link's settings are kept too, so switching the link back loses nothing.
        if (!m.address.empty()) out += "address = " + OneLine(m.address) + "\n";
        if (m.link == LinkMode::Net || m.port != kDefaultMachinePort) {
            out += "port = " + std::to_string(m.port) + "\n";
        }
        out += "id = " + std::to_string(m.id) + "\n";
        if (!m.serial.empty()) out += "serial = " + OneLine(m.serial) + "\n";
        const bool validBaud = m.baudIndex >= 0 && m.baudIndex < protocol::kBaudCount;
        if (validBaud && (m.link == LinkMode::Com || m.baudIndex != protocol::kDefaultBaudIndex)) {
            out += "baud = " +
                   std::string(protocol::BaudTable[static_cast<std::size_t>(m.baudIndex)].name) +
                   "\n";
        }
    }
    return out;
}

std::string NotADeviceTable(const DeviceTable& table) {
    for (int id = 1; id < kDeviceCount; ++id) {
        const std::string text = table.EntryText(id);
        const auto control = std::find_if(text.begin(), text.end(), IsControl);
        if (control == text.end()) continue;
        const std::size_t offset = static_cast<std::size_t>(id) * kEntrySize +
                                   static_cast<std::size_t>(control - text.begin());
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(*control);
        return "not a device table (IpAddr.dat): the address of ID " + std::to_string(id) +
               " holds the control character 0x" + kDigits[byte >> 4] + kDigits[byte & 0x0F] +
               " at byte " + std::to_string(offset) + ", which no address holds";
    }
    return {};
}

std::string ImportDeviceTable(const DeviceTable& table, std::vector<std::string>* leftOut) {
    // Com is 0 and Net 1; a byte that is neither leaves the network, where the addresses belong.
    const bool serial = table.StoredLinkMode() == static_cast<std::uint8_t>(LinkMode::Com);
    const std::string serialPath = protocol::PortPaths().PathOf(protocol::kDefaultPortNumber);

    std::string out = "; Imported from the device table (" + std::string(kDeviceTableFile) + ").\n";
    if (serial) {
        out += "; The table was kept for the serial link; " + serialPath +
               " is the default port's device: check it.\n";
    }
    std::vector<Machine> machines;
    for (int id = 1; id < kDeviceCount; ++id) {
        const std::string text = table.EntryText(id);
        if (text.empty()) continue;
        if (!protocol::IsIpv4Address(text)) {
            // The note is a comment of the text: it must fit a line of it.
            const std::string head = "ID " + std::to_string(id) + ": \"";
            const std::string tail = "\" is not an IPv4 address; left out";
            std::string shown = Escaped(text, true);
            const std::size_t room = kMaxMachinesLineLength - 2 - head.size() - tail.size();
            if (shown.size() > room) {
                shown.resize(room - 3);
                // Never half an escape: "\x" and two digits stay together.
                const std::size_t escape = shown.rfind('\\');
                if (escape != std::string::npos && escape + 4 > shown.size()) shown.resize(escape);
                shown += "...";
            }
            const std::string note = head + shown + tail;
            out += "; " + note + "\n";
            if (leftOut != nullptr) leftOut->push_back(note);
            continue;
        }
        Machine m;
        m.name = "nc" + std::to_string(id);
        m.link = serial ? LinkMode::Com : LinkMode::Net;
        m.address = text;
        m.id = static_cast<std::uint8_t>(id);
        if (serial) m.serial = serialPath;
        machines.push_back(std::move(m));
    }
    out += "\n" + FormatMachines(machines);
    return out;
}

}  // namespace ncferry::devices
