#include "cli/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "browser/remote_browser.h"
#include "browser/remote_commands.h"
#include "cli/exit_status.h"
#include "cli/local_output.h"
#include "cli/progress_bar.h"
#include "cli/remote_path.h"
#include "devices/device_search.h"
#include "dnc/dnc_stream.h"
#include "fileservice/commands.h"
#include "fileservice/gbk.h"
#include "fileservice/transfer.h"

namespace ncferry::cli {

namespace {

using fileservice::ResultCode;
using fileservice::TransferEvents;
using fileservice::TransferResult;

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int NcFailed(ResultCode code) {
    Complain(protocol::ResultText(code));
    return kExitNcFailed;
}

// The NC holds its names in code page 936; the terminal speaks UTF-8.
std::optional<std::string> ToNc(const std::string& text) {
    auto gbk = fileservice::Utf8ToGbk(text);
    if (!gbk) Complain(text + ": not a text the NC's code page (GBK) can hold");
    return gbk;
}

std::string FromNc(const std::string& text) {
    // A name that is not valid GBK is shown byte for byte rather than not at all.
    return fileservice::GbkToUtf8(text).value_or(text);
}

std::string JsonString(const std::string& ncText) {
    const auto utf8 = fileservice::GbkToUtf8(ncText);
    std::string out = "\"";
    char escape[8];
    for (const char ch : utf8.value_or(ncText)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || (!utf8 && c >= 0x80)) {
            // Bytes that are not text still give valid JSON, as the code points of Latin-1.
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string BaseName(const std::string& localPath) {
    const auto slash = localPath.find_last_of('/');
    return slash == std::string::npos ? localPath : localPath.substr(slash + 1);
}

// The remote file that `text` names, checked against the 99-character bound.
std::optional<std::string> RemoteFile(const std::string& text) {
    const auto nc = ToNc(text);
    if (!nc) return std::nullopt;
    const RemoteName split = SplitRemote(*nc);
    if (split.name.empty()) {
        Complain(text + ": names no file");
        return std::nullopt;
    }
    auto full = browser::RemoteFileName(split.directory, split.name);
    if (!full) Complain(text + ": longer than the NC's 99 characters");
    return full;
}

// Retries a stopped operation still gives the NC, for its abort block: the window's normal
// counts after a stop (5 serial, 10 UDP), fewer when --retries asks for fewer.
std::int32_t StopRetries(const Connection& connection, const Options& options) {
    const std::int32_t normal = connection.Mode() == protocol::LinkMode::Net
                                    ? protocol::kNormalNetRetries
                                    : protocol::kNormalComRetries;
    return std::min(options.retries, normal);
}

// The stop as a transfer sees it: once seen, the abort block gets the stop's retries back
// (the signal took them all from the exchange it cut short).
class TransferStop {
  public:
    TransferStop(Connection& connection, const Options& options, SignalWatch& signals)
        : connection_(connection), options_(options), signals_(signals) {}

    bool operator()() {
        if (!signals_.Requested()) return false;
        if (!seen_) {
            seen_ = true;
            connection_.Service().Engine().SetRetryCount(StopRetries(connection_, options_));
            Complain("stopping: the abort block goes out (press Ctrl-C again to end at once)");
        }
        return true;
    }

  private:
    Connection& connection_;
    const Options& options_;
    SignalWatch& signals_;
    bool seen_ = false;
};

class Progress {
  public:
    explicit Progress(const char* label) : bar_(STDERR_FILENO, label) {}

    TransferEvents Events(TransferStop& stop) {
        TransferEvents e;
        e.started = [this](std::int32_t, std::uint32_t total) {
            total_ = total;
            bar_.Start(total);
        };
        e.stopRequested = [&stop] { return stop(); };
        e.interrupted = [&stop] { return stop(); };
        e.blockDone = [this](std::int32_t blocks) {
            bar_.Update(std::min<std::uint64_t>(std::uint64_t(blocks) * fileservice::kBlockDataSize,
                                                total_));
        };
        return e;
    }
    void Finish() { bar_.Finish(); }

  private:
    ProgressBar bar_;
    std::uint64_t total_ = 0;
};

// A command of one exchange (or a listing): its code as an exit status, a stop included.
int CommandOutcome(ResultCode code, const SignalWatch& signals) {
    if (code == protocol::result::kOk) return kExitOk;
    if (signals.Requested()) {
        Complain("stopped: " + protocol::ResultText(code));
        return signals.ExitStatus();
    }
    return NcFailed(code);
}

// The outcome of a transfer as an exit status.
int Outcome(const TransferResult& r, int localStatus, const SignalWatch& signals) {
    if (!r.localError.empty()) {
        Complain(r.localError);
        return localStatus;
    }
    if (r.stopped) {
        if (r.code != protocol::result::kOk) {
            Complain("stopped: the NC did not take the abort block: " +
                     protocol::ResultText(r.code));
        } else {
            Complain("stopped: the transfer was broken off with the abort block");
        }
        return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
    }
    // A stop that came while the NC was silent ends like one that cut the wait short.
    return CommandOutcome(r.code, signals);
}

// Compares what comes back from the NC with the local file, block by block.
class LocalCompare {
  public:
    explicit LocalCompare(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~LocalCompare() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    bool Take(std::span<const std::uint8_t> data) {
        std::array<std::uint8_t, protocol::kMaxBodyLength> local;
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd_, local.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (i >= got || local[i] != data[i]) {
                firstDifference_ = offset_ + i;
                return false;
            }
        }
        offset_ += data.size();
        return true;
    }
    // True when the local file has nothing left either.
    bool AtEnd() {
        std::uint8_t byte = 0;
        return ::read(fd_, &byte, 1) == 0;
    }
    std::optional<std::uint64_t> FirstDifference() const { return firstDifference_; }
    std::uint64_t Offset() const { return offset_; }

  private:
    int fd_;
    std::uint64_t offset_ = 0;
    std::optional<std::uint64_t> firstDifference_;
};

int Verify(Connection& connection, const Options& options, SignalWatch& signals,
           const std::string& localPath, const std::string& remoteName) {
    LocalCompare compare(localPath);
    if (!compare.Ok()) {
        Complain(localPath + ": " + std::strerror(errno));
        return kExitLocalFile;
    }
    TransferStop stop(connection, options, signals);
    Progress progress("verify");
    const auto r = fileservice::ReadRemoteFile(
        connection.Service(), connection.DeviceId(), remoteName,
        [&](std::int32_t n, std::span<const std::uint8_t> data, const fileservice::BlockBuffer&) {
            return n == fileservice::kAbortBlockNumber || compare.Take(data);
        },
        progress.Events(stop));
    progress.Finish();
    if (compare.FirstDifference()) {
        Complain("verify: the NC's copy differs from " + localPath + " at byte " +
                 std::to_string(*compare.FirstDifference()));
        return kExitNcFailed;
    }
    // The NC's "Open File Error" here means the file just sent is not there.
    constexpr ResultCode kNoSuchFile = 0xE2;
    if (r.code == kNoSuchFile && !r.stopped) {
        Complain("verify: the NC does not have the file just sent (" + FromNc(remoteName) +
                 "): " + protocol::ResultText(r.code));
        return kExitNcFailed;
    }
    if (const int status = Outcome(r, kExitLocalFile, signals); status != kExitOk) return status;
    if (!compare.AtEnd() || r.bytes != r.totalSize) {
        Complain("verify: the NC's copy holds " + std::to_string(r.bytes) +
                 " bytes, not those of " + localPath);
        return kExitNcFailed;
    }
    return kExitOk;
}

// Moves the browser from the root into the directory `ncDir` (the NC's code page) names;
// false when the path passes the NC's bound.
bool EnterRemoteDir(browser::RemoteBrowser& browser, std::string_view ncDir) {
    for (const auto& part : RemoteComponents(ncDir)) {
        if (!browser.State().Enter(part)) return false;
    }
    return true;
}

bool ParseId(const std::string& text, std::uint8_t& out) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value > 255) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

int RunList(Connection& connection, const Options& options, SignalWatch& signals) {
    browser::RemoteBrowser browser(connection.Service());
    const std::string dir = options.args.empty() ? std::string("\\") : options.args[0];
    const auto nc = ToNc(dir);
    if (!nc) return kExitUsage;
    if (!EnterRemoteDir(browser, *nc)) {
        Complain(dir + ": longer than the NC's 255 characters");
        return kExitUsage;
    }
    const ResultCode code = browser.ListDirectory(connection.DeviceId());
    if (code != protocol::result::kOk) return CommandOutcome(code, signals);

    if (options.json) {
        Print("[");
        bool first = true;
        for (const auto& row : browser.Rows()) {
            Print(std::string(first ? "\n" : ",\n") + "  {\"name\": " + JsonString(row.FileText()) +
                  ", \"type\": \"" + (row.IsDirectory() ? "d" : "-") +
                  "\", \"size\": " + std::to_string(row.size) +
                  ", \"attribute\": " + std::to_string(row.attribute) + "}");
            first = false;
        }
        Print(first ? "]\n" : "\n]\n");
        return kExitOk;
    }
    for (const auto& row : browser.Rows()) {
        char head[32];
        std::snprintf(head, sizeof head, "%c %10u ", row.IsDirectory() ? 'd' : '-', row.size);
        Print(head + FromNc(row.FileText()) + "\n");
    }
    return kExitOk;
}

int RunGet(Connection& connection, const Options& options, SignalWatch& signals) {
    const auto remote = RemoteFile(options.args[0]);
    if (!remote) return kExitUsage;
    std::string local = options.args.size() > 1 ? options.args[1] : "-";
    struct stat st {};
    if (local != "-" && ::stat(local.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        local.push_back('/');
        local.append(SplitRemote(options.args[0]).name);
    }

    LocalOutput output(signals);
    std::string error;
    if (!output.Open(local, options.force, error)) {
        Complain(error);
        return kExitLocalFile;
    }
    TransferStop stop(connection, options, signals);
    Progress progress("get");
    const auto r = fileservice::ReadRemoteFile(
        connection.Service(), connection.DeviceId(), *remote,
        [&](std::int32_t n, std::span<const std::uint8_t> data, const fileservice::BlockBuffer&) {
            // Every byte of every block, zeros included; the reply to a stop is no file data.
            return n == fileservice::kAbortBlockNumber || output.Write(data, error);
        },
        progress.Events(stop));
    progress.Finish();
    if (!r.localError.empty()) {
        Complain(error);
        return kExitLocalFile;
    }
    if (const int status = Outcome(r, kExitLocalFile, signals); status != kExitOk) return status;
    if (r.bytes != r.totalSize) {
        Complain("received " + std::to_string(r.bytes) + " bytes where the NC announced " +
                 std::to_string(r.totalSize));
        return kExitNcFailed;
    }
    if (!output.Commit(error)) {
        Complain(error);
        return kExitLocalFile;
    }
    return kExitOk;
}

int RunPut(Connection& connection, const Options& options, SignalWatch& signals) {
    const std::string& local = options.args[0];
    std::string target(1, '\\');
    target.append(BaseName(local));
    if (options.args.size() > 1) {
        target = options.args[1];
        // Judged in the NC's code page, where the separators are whole characters.
        const auto nc = fileservice::Utf8ToGbk(target);
        if (nc && EndsInSeparator(*nc)) target += BaseName(local);
    }
    const auto remote = RemoteFile(target);
    if (!remote) return kExitUsage;

    int status = kExitOk;
    {
        TransferStop stop(connection, options, signals);
        Progress progress("put");
        const auto r = fileservice::WriteLocalFile(connection.Service(), connection.DeviceId(),
                                                   *remote, local, progress.Events(stop));
        progress.Finish();
        status = Outcome(r, kExitLocalFile, signals);
    }
    if (status != kExitOk || !options.verify) return status;
    return Verify(connection, options, signals, local, *remote);
}

namespace {

// rm, mkdir and rmdir: one remote name, checked as the window checks it, then one command.
struct NameCommand {
    const char* names;  // what the argument must name
    bool (*isProtected)(std::string_view name);
    std::string_view protectedText;
    std::optional<std::string> (*build)(std::string_view remotePath, std::string_view name);
    bool makes;  // mkdir: the name is there afterwards; rm, rmdir: it is gone
};

// A command that was sent more than once may have been carried out the first time, its reply
// lost; the NC then refuses the repeat ("exists", "not found"). One listing of the parent
// tells whether the state asked for is there.
bool DoneDespiteRefusal(Connection& connection, const RemoteName& split, bool makes) {
    browser::RemoteBrowser browser(connection.Service());
    if (!EnterRemoteDir(browser, split.directory)) return false;
    if (browser.ListDirectory(connection.DeviceId()) != protocol::result::kOk) return false;
    bool present = false;
    for (const auto& row : browser.Rows()) present = present || row.FileText() == split.name;
    return present == makes;
}

bool IsNcRefusal(ResultCode code) {
    return code != protocol::result::kOk && (code < 0xA0 || (code >= 0xE0 && code != 0xFF));
}

int RunNameCommand(Connection& connection, const Options& options, const SignalWatch& signals,
                   const NameCommand& c) {
    const auto nc = ToNc(options.args[0]);
    if (!nc) return kExitUsage;
    const RemoteName split = SplitRemote(*nc);
    if (split.name.empty()) {
        Complain(options.args[0] + ": names no " + c.names);
        return kExitUsage;
    }
    // Refused before anything is sent, as in the window.
    if (c.isProtected && c.isProtected(split.name)) {
        Complain(std::string(c.protectedText));
        return kExitUsage;
    }
    const auto command = c.build(split.directory, split.name);
    if (!command) {
        Complain(options.args[0] + ": the command would pass the NC's 99 characters");
        return kExitUsage;
    }
    const ResultCode code = connection.Service().SendCommand(connection.DeviceId(), *command);
    const protocol::TransactionEngine& engine = connection.Service().Engine();
    if (IsNcRefusal(code) && engine.LastAttempts() > 1 && !IsNcRefusal(engine.FirstAttemptCode()) &&
        !signals.Requested() && DoneDespiteRefusal(connection, split, c.makes)) {
        return kExitOk;
    }
    return CommandOutcome(code, signals);
}

}  // namespace

int RunRemove(Connection& connection, const Options& options, SignalWatch& signals) {
    return RunNameCommand(connection, options, signals,
                          {"file", browser::IsProtectedFile, browser::kProtectedFileText,
                           browser::DeleteFileCommand, false});
}

int RunMakeDir(Connection& connection, const Options& options, SignalWatch& signals) {
    return RunNameCommand(connection, options, signals,
                          {"directory", nullptr, {}, browser::CreateDirCommand, true});
}

int RunRemoveDir(Connection& connection, const Options& options, SignalWatch& signals) {
    return RunNameCommand(connection, options, signals,
                          {"directory", browser::IsProtectedDirectory, browser::kProtectedDirText,
                           browser::DeleteDirCommand, false});
}

int RunSearch(Connection& connection, const Options& options, SignalWatch& signals) {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    if (!ParseId(options.args[0], first) || !ParseId(options.args[1], last)) {
        Complain("search: FIRST and LAST are device IDs from 0 to 255");
        return kExitUsage;
    }
    std::vector<int> found;
    devices::SearchHooks hooks;
    hooks.setTarget = [&](std::uint8_t id, const std::string&) { connection.TargetDevice(id); };
    hooks.stopRequested = [&signals] { return signals.Requested(); };
    hooks.found = [&](std::uint8_t id) {
        if (options.json) {
            found.push_back(id);
        } else {
            // Each find shows at once, as in the window's list.
            Print(std::to_string(id) + "\n");
            std::fflush(stdout);
        }
    };
    devices::SearchDevices(connection.Service(), connection.Table(), connection.DeviceId(),
                           connection.Mode(), first, last, hooks);
    if (options.json) {
        std::string out = "[";
        for (std::size_t i = 0; i < found.size(); ++i) {
            out += (i ? ", " : "") + std::to_string(found[i]);
        }
        Print(out + "]\n");
    }
    return signals.Requested() ? signals.ExitStatus() : kExitOk;
}

int RunDnc(Connection& connection, const Options& options, SignalWatch& signals) {
    const std::string& path = options.args[0];
    dnc::PartProgramFile file;
    if (!file.Open(path)) {
        Complain(path + ": cannot be opened as a file");
        return kExitLocalFile;
    }
    // A run waits on the NC as long as it machines: each block may be offered many times. A
    // stop gives the exchange under way the normal retries at once, as the window's stop
    // button does, and the run goes on with the abort block.
    protocol::TransactionEngine& engine = connection.Service().Engine();
    const std::int32_t stopRetries = StopRetries(connection, options);
    signals.OnFirst([&engine, stopRetries] {
        engine.SetRetryCount(stopRetries);
        Complain("stopping: the abort block goes out next (press Ctrl-C again to end at once)");
    });
    engine.SetLinkSettings(connection.DeviceId(), engine.TimeoutMs(), dnc::kDncRetries);
    if (signals.Requested()) engine.SetRetryCount(stopRetries);

    ProgressBar bar(STDERR_FILENO, "dnc");
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    dnc::DncHooks hooks;
    hooks.stopRequested = [&signals] { return signals.Requested(); };
    hooks.progressStart = [&](std::int64_t max) {
        total = static_cast<std::uint64_t>(max);
        bar.Start(total);
    };
    hooks.progressStep = [&] {
        done = std::min<std::uint64_t>(done + fileservice::kBlockDataSize, total);
        bar.Update(done);
    };
    hooks.progressFull = [&] { bar.Update(total); };
    dnc::NCStateRecord state;
    const dnc::DncOutcome out =
        dnc::StreamDnc(connection.Service(), state, connection.DeviceId(), file, hooks, {});
    bar.Finish();

    switch (out.end) {
        case dnc::DncEnd::Completed:
            if (out.aborted) {
                Complain("stopped: the run was broken off with the abort block after " +
                         std::to_string(out.bytesTaken) + " bytes");
                return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
            }
            if (signals.Requested()) {
                Complain("the stop came after the last block: the whole program was sent");
            }
            return kExitOk;
        case dnc::DncEnd::ExchangeFailed:
            if (signals.Requested()) {
                Complain(std::string("stopped: ") +
                         (out.aborted ? "the NC did not take the abort block: "
                                      : "the NC did not answer: ") +
                         protocol::ResultText(out.code));
                return signals.ExitStatus();
            }
            return NcFailed(out.code);
        case dnc::DncEnd::Abnormal:
            Complain(dnc::AbnormalText(out.abnormalCode));
            return kExitNcFailed;
        case dnc::DncEnd::StoppedRefused:
        case dnc::DncEnd::Abandoned:
            return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
        case dnc::DncEnd::ReadError:
            Complain(path + ": " + std::string(dnc::kFileUnreadableText) +
                     "; the NC was sent the abort block");
            return kExitLocalFile;
        case dnc::DncEnd::TooLarge:
            Complain(path + ": " + std::string(dnc::kFileTooLargeText));
            return kExitLocalFile;
    }
    return kExitNcFailed;
}

int RunState(Connection& connection, const Options& options, SignalWatch& signals) {
    dnc::NCStateRecord state;
    std::size_t received = 0;
    const ResultCode code =
        dnc::QueryNCState(connection.Service(), connection.DeviceId(), state, &received);
    if (code != protocol::result::kOk) return CommandOutcome(code, signals);
    if (options.json) {
        std::string hex;
        char pair[3];
        for (std::size_t i = 0; i < received; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", state.bytes[i]);
            hex += pair;
        }
        Print("{\"bytes\":\"" + hex + "\",\"abnormalCode\":" +
              std::to_string(state.AbnormalCode()) + ",\"nextBlockReady\":" +
              std::to_string(state.NextBlockReady()) + "}\n");
        return kExitOk;
    }
    char line[96];
    for (std::size_t row = 0; row < received; row += 16) {
        int n = std::snprintf(line, sizeof line, "%04zx ", row);
        for (std::size_t i = row; i < std::min(row + 16, received); ++i)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %02x",
                               state.bytes[i]);
        Print(std::string(line, static_cast<std::size_t>(n)) + "\n");
    }
    // Fields the NC did not send this time keep their zero start.
    Print("AbnormalCode: " + std::to_string(state.AbnormalCode()) + "\n");
    Print("NextBlockReady: " + std::to_string(state.NextBlockReady()) + "\n");
    return kExitOk;
}

}  // namespace ncferry::cli
