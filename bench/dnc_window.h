// The window's DNC run for a benchmark, on whichever toolkit: the part program it streams, the
// application as the program makes it with device 1 the simulated NC on loopback, and one run
// as a person starts it (BitBtn11, the program chosen in the file dialog) with the event loop
// served until the run has ended.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "bench_platform.h"
#include "bench_report.h"
#include "dnc/gui/dnc_worker.h"
#include "fileservice/blocks.h"
#include "ui/button.h"

namespace ncferry::bench {

// The window's whole process stays under this.
constexpr double kWindowMemoryMiB = 64;

// A part program of `size` bytes, one line over and over as a long program is; its number of
// data blocks.
inline long WritePartProgram(const std::filesystem::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    const std::string line = "G01 X100.000 Y200.000 Z-5.000 F1200\r\n";
    for (std::size_t written = 0; written < size; written += line.size())
        out.write(line.data(), static_cast<std::streamsize>(std::min(line.size(), size - written)));
    const std::size_t block = fileservice::kBlockDataSize;
    return static_cast<long>((size + block - 1) / block);
}

class WindowDnc {
  public:
    // The window on `toolkit`, with `real` for what the bench does not answer itself; its
    // device table goes into `dir`.
    WindowDnc(ui::Toolkit& toolkit, ui::Platform& real, const std::filesystem::path& program,
              std::uint16_t ncPort, const std::filesystem::path& dir)
        : platform_(real, program.string()), app_(toolkit, platform_, Options(ncPort, dir)) {
        app_.Start();
    }

    app::TForm1& Form() { return app_.Form1(); }

    // One run; `waitForEvents` serves the event loop, sleeping until there is something to
    // do, as the window's own loop does instead of taking a core from the worker and the NC.
    // Its seconds.
    double Run(const std::function<void()>& waitForEvents) {
        app::TForm1& form = Form();
        const auto start = Clock::now();
        form.BitBtn11->Click();
        while (form.Dnc().Running() || !form.BitBtn11->Enabled()) waitForEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

  private:
    static app::AppOptions Options(std::uint16_t ncPort, const std::filesystem::path& dir) {
        app::AppOptions options;
        options.ncPort = ncPort;
        options.deviceTablePath = (dir / "IpAddr.dat").string();
        std::string table(4040, '\0');
        table[0] = 1;  // Net
        table.replace(40, 9, "127.0.0.1");
        std::ofstream(options.deviceTablePath, std::ios::binary) << table;
        return options;
    }

    BenchPlatform platform_;
    app::Application app_;
};

}  // namespace ncferry::bench
