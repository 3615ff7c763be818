// Under Wine the simulator is the Linux one, run by the host program: its pseudo-terminal comes
// back as the COM port Wine maps to it, and the paths it is given are the host's.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/sim_process.h"
#include "support/temp_folder.h"
#include "support/wine_host.h"

namespace ncferry::testing {

namespace {

bool TakesPath(const std::string& option) {
    return option == "--root" || option == "--trace" || option == "--dnc-out" ||
           option == "--serial";
}

}  // namespace

std::string SimProcess::DefaultProgram() {
    return "ncferry-sim";  // the host's own build of it
}

SimProcess::SimProcess(std::vector<std::string> args, std::string) {
    const auto traceArg = std::find(args.begin(), args.end(), "--trace");
    if (traceArg != args.end() && traceArg + 1 != args.end()) {
        tracePath_ = *(traceArg + 1);
    } else {
        tempDir_ = MakeTempFolder(
            (std::filesystem::temp_directory_path() / "ncferry-sim-XXXXXX").string());
        if (tempDir_.empty()) throw std::runtime_error("no temporary folder");
        tracePath_ = (std::filesystem::path(tempDir_) / "trace.txt").string();
        args.push_back("--trace");
        args.push_back(tracePath_);
    }
    std::vector<std::string> request{"sim", std::to_string(args.size())};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool path = i > 0 && TakesPath(args[i - 1]) && !args[i].empty();
        request.push_back(path ? WineHost::UnixPath(args[i]) : args[i]);
    }
    host_ = std::make_shared<WineHost>();
    const std::vector<std::string> reply = host_->Ask(request);
    const std::string udp = WineHost::Value(reply, "udp");
    if (!udp.empty()) udpPort_ = static_cast<std::uint16_t>(std::stoi(udp.substr(udp.rfind(':') + 1)));
    ptyPath_ = WineHost::Value(reply, "com");
    pid_ = std::stoi(WineHost::Value(reply, "pid"));
}

SimProcess::~SimProcess() {
    host_.reset();  // the host stops it as the connection closes
    if (!tempDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempDir_, ignored);
    }
}

int SimProcess::Stop(int signal) {
    if (pid_ <= 0 || !host_) return -1;
    pid_ = -1;
    return std::stoi(WineHost::Value(host_->Ask({"stop", std::to_string(signal)}), "status"));
}

std::vector<std::string> SimProcess::TraceLines() const {
    std::vector<std::string> lines;
    std::ifstream in{std::filesystem::path(tracePath_)};
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace ncferry::testing
