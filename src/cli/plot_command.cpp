// ncferry plot: a part program's toolpath as SVG, with its extents, lengths, estimated time and
// problems; the program from a local file, stdin or the NC.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/local_files.h"
#include "cli/local_output.h"
#include "cli/remote_path.h"
#include "cli/report.h"
#include "fileservice/transfer.h"
#include "gcode/svg.h"

namespace ncferry::cli {

namespace {

// Larger than any part program an NC's 2 GiB transfer or a workstation's memory makes sense of.
constexpr std::size_t kMaxProgramBytes = std::size_t{1} << 30;

// The whole of a regular file or of stdin ("-"); false after saying why.
bool ReadProgram(const std::string& path, std::string& text) {
    // Takes the reason as a string, so strerror's text is copied before reporting can change
    // errno. Returning false lets each check below report and leave in one statement.
    const auto fail = [&](const std::string& why) {
        Report().Complain(path + ": " + why, path);
        return false;
    };
    // Never waits on a FIFO or reads a device without end.
    const std::unique_ptr<LocalReader> file =
        path == "-" ? std::make_unique<LocalReader>()
                    : std::make_unique<LocalReader>(path, LocalReader::Only::RegularFiles);
    // Asked before Ok(), so that a refused kind of file gets this wording and not whatever errno
    // happens to hold.
    if (file->NotRegular()) return fail("not a regular file");
    if (!file->Ok()) return fail(std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
        const std::int64_t n = file->Read(buffer, sizeof buffer);
        if (n < 0) return fail(std::strerror(errno));
        // Zero bytes mean the end of the input; a short read does not, so the loop goes on after
        // one.
        if (n == 0) break;
        // Checked before appending, so the text never grows past the limit; a program of exactly 1
        // GiB still passes.
        if (text.size() + static_cast<std::size_t>(n) > kMaxProgramBytes) return fail("larger than 1 GiB");
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string Fixed(double v, int decimals) {
    char text[64];
    // A value that would round to zero is printed as plain zero, or a tiny negative would show as
    // "-0.000". With 3 decimals the threshold is 0.0005: -0.0004 gives "0.000", while -0.0006
    // gives "-0.001".
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v);
    return text;
}

// As given: 10000, 1500.5.
std::string Plain(double v) {
    char text[32];
    // Ten significant digits without trailing zeros; a rate with more digits before the point than
    // that turns to exponent form, 12345678901 to 1.23456789e+10.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string Duration(double seconds) {
    // Rounded to whole seconds before splitting, so a carry reaches the minutes: 59.6 gives
    // 0:01:00, not 0:00:60. 3725.6 becomes 3726 and prints as 1:02:06.
    const auto s = static_cast<long long>(std::llround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// The SVG's default name: the program's base name with .svg, in the current folder.
std::string DefaultOutput(const std::string& program) {
    std::string base = fileservice::LocalBaseName(program);
    if (base.empty()) return "program.svg";
    // Only the last extension goes, so "part.v2.nc" gives "part.v2.svg". A dot in first place is
    // no extension: ".nc" gives ".nc.svg", where cutting would leave no name at all.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    return base + ".svg";
}

// A figure rounded as the text report shows it, as a JSON number.
json::Json Rounded(double v, int decimals) { return std::strtod(Fixed(v, decimals).c_str(), nullptr); }

json::Json JsonReport(const std::string& shown, const std::string& svgPath, const gcode::Toolpath& t,
                      int decimals, double rapidRate) {
    const auto point = [&](const gcode::Point& p) {
        return json::Json::array({Rounded(p.x, decimals), Rounded(p.y, decimals), Rounded(p.z, decimals)});
    };
    json::Json doc;
    doc["file"] = shown;
    doc["svg"] = svgPath;
    doc["unit"] = std::string(gcode::UnitName(t.unit));
    doc["lines"] = t.lines;
    doc["moves"] = t.motions;
    // Without moves the "extents" key is absent; a box of zeros would look like a real one.
    if (!t.extents.empty) {
        json::Json& extents = doc["extents"];
        extents["min"] = point(t.extents.min);
        extents["max"] = point(t.extents.max);
    }
    doc["feedLength"] = Rounded(t.feedLength, decimals);
    doc["rapidLength"] = Rounded(t.rapidLength, decimals);
    doc["seconds"] = Rounded(t.seconds, 1);
    // As given: a whole rate stays an integer.
    if (rapidRate == std::trunc(rapidRate) && std::fabs(rapidRate) < 1e15) {
        // The bound keeps the cast within the integer's range, as converting a larger double would
        // be undefined. 10000 is written as an integer, 1500.5 by the other branch.
        doc["rapidMmPerMin"] = static_cast<std::int64_t>(rapidRate);
    } else {
        doc["rapidMmPerMin"] = rapidRate;
    }
    doc["toolChanges"] = t.toolChanges;
    doc["origins"] = gcode::OriginsUsed(t);
    // Created even when there are no problems, so a reader finds the key in every report.
    json::Json& problems = doc["problems"] = json::Json::array();
    for (const auto& p : t.problems) {
        json::Json& o = problems.emplace_back();
        o["line"] = p.line;
        o["text"] = p.text;
    }
    // The list above may be cut short: the full count is its length plus this number.
    doc["problemsNotKept"] = t.problemsNotKept;
    return doc;
}

void TextReport(const std::string& shown, const std::string& svgPath, const gcode::Toolpath& t,
                int decimals, double rapidRate, bool toStdout) {
    const std::string unit(gcode::UnitName(t.unit));
    // The report is gathered in one string, so its destination is chosen once, at the end.
    std::string text = shown + ": " + std::to_string(t.lines) + " lines, " +
                       std::to_string(t.motions) + " moves, in " + unit + "\n";
    if (t.extents.empty) {
        text += "  extents   none: no moves\n";
    } else {
        const auto span = [&](float a, float b) { return Fixed(a, decimals) + " .. " + Fixed(b, decimals); };
        text += "  extents   X " + span(t.extents.min.x, t.extents.max.x) + "   Y " +
                span(t.extents.min.y, t.extents.max.y) + "   Z " + span(t.extents.min.z, t.extents.max.z) + "\n";
    }
    text += "  feed      " + Fixed(t.feedLength, decimals) + " " + unit + "   rapid " +
            Fixed(t.rapidLength, decimals) + " " + unit + "\n";
    text += "  time      " + Duration(t.seconds) + " (feeds as programmed, rapids at " +
            Plain(rapidRate) + " mm/min)\n";
    std::string origins;
    for (const std::string& name : gcode::OriginsUsed(t)) origins += (origins.empty() ? "" : ", ") + name;
    if (!origins.empty()) text += "  origins   " + origins + "\n";
    if (t.toolChanges > 0) text += "  tools     " + std::to_string(t.toolChanges) + (t.toolChanges == 1 ? " change" : " changes") + "\n";
    // Counts the problems that were not kept too: with 100 kept and 20 not, the heading says 120,
    // 100 lines follow, and the last one says 20 more.
    const std::size_t problems = t.problems.size() + static_cast<std::size_t>(t.problemsNotKept);
    text += "  problems  " + (problems == 0 ? std::string("none") : std::to_string(problems)) + "\n";
    for (const auto& p : t.problems) text += "    line " + std::to_string(p.line) + ": " + p.text + "\n";
    if (t.problemsNotKept > 0) text += "    ... and " + std::to_string(t.problemsNotKept) + " more\n";
    if (!toStdout) text += "  drawing   " + svgPath + "\n";
    // With the SVG on stdout, the summary goes to stderr.
    if (toStdout) {
        // Drops the final newline: texts for Note carry none of their own, unlike those for Print.
        Report().Note(text.substr(0, text.size() - 1));
    } else {
        Print(text);
    }
}

// `name` is the program's own name, for the SVG's default name.
int Plot(const Options& options, const std::string& shown, const std::string& name, const std::string& program,
         SignalWatch& signals) {
    gcode::InterpretOptions io;
    // Without the option the interpreter's own default stands. The reports take the rate from io,
    // so they state the one the time was computed with.
    if (options.rapidRate) io.rapidMmPerMin = *options.rapidRate;
    const gcode::Toolpath t = gcode::Interpret(program, io);

    gcode::SvgOptions so;
    if (options.view) gcode::ParseView(*options.view, so.view);
    if (options.size) std::tie(so.width, so.height) = *options.size;
    so.title = shown;
    const std::string svg = gcode::ToSvg(t, so);
    const std::string outPath = options.output.value_or(DefaultOutput(name));
    LocalOutput out(signals);
    std::string error;
    // A view of svg's bytes, not a copy: svg must stay alive and unchanged until they are written.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    // The order matters, and the first step to fail stops the rest and leaves its reason in error.
    // The report comes only after Commit has succeeded, so it never announces a drawing that
    // failed.
    if (!out.Open(outPath, options.force, error) || !out.Write(bytes, error) || !out.Commit(error)) {
        // A reader that closed the pipe early gets only the exit status, with no complaint.
        if (out.BrokenPipe()) return kExitBrokenPipe;
        Report().Complain(error, outPath);
        return kExitLocalFile;
    }
    // An inch is 25.4 mm, so inches need one more decimal to show about the same fineness: 0.0001
    // in is 0.00254 mm.
    const int decimals = t.unit == gcode::Unit::Inch ? 4 : 3;
    if (options.json) {
        json::Json doc = JsonReport(shown, outPath, t, decimals, io.rapidMmPerMin);
        // Only a success gets this far, so the status is fixed.
        doc["exit"] = 0;
        Report().PrintJson(std::move(doc));
    } else if (!options.quiet) {
        // Quiet drops the text report only; JSON that was asked for is printed regardless.
        TextReport(shown, outPath, t, decimals, io.rapidMmPerMin, out.ToStdout());
    }
    return kExitOk;
}

// The SVG and the JSON report cannot share stdout.
bool OutputsClash(const Options& options) {
    // An output that was not given compares unequal to "-", so --json alone passes.
    if (!options.json || options.output != "-") return false;
    Report().Complain("plot: -o - and --json both want stdout");
    return true;
}

}  // namespace

int RunPlotLocal(const Options& options, SignalWatch& signals) {
    // Usage faults are settled before any input is read, so a refused call does not consume stdin.
    if (OutputsClash(options)) return kExitUsage;
    const std::string& path = options.args[0];
    // A program from a pipe has no name to give its drawing; a made-up one would land
    // unannounced over whatever file had it.
    if (path == "-" && !options.output) {
        Report().Complain("plot -: the program comes from stdin: say where the drawing goes with "
                          "-o OUT.svg (- for stdout)");
        return kExitUsage;
    }
    std::string program;
    if (!ReadProgram(path, program)) return kExitLocalFile;
    // The path serves both as the label in the reports and as the source of the default drawing
    // name.
    return Plot(options, path, path, program, signals);
}

int RunPlot(Connection& connection, const Options& options, SignalWatch& signals) {
    // Checked ahead of the transfer, which would otherwise run in full before the clash came out.
    if (OutputsClash(options)) return kExitUsage;
    const std::string& shown = options.args[0];
    const std::optional<std::string> remote = RemoteFile(shown);
    if (!remote) return kExitUsage;
    std::string program;
    TransferStop stop(connection, options, signals);
    Progress progress(fileservice::LocalBaseName(shown), options);
    const auto r = fileservice::ReadRemoteFile(
        connection.Service(), connection.DeviceId(), *remote,
        [&](std::int32_t n, std::span<const std::uint8_t> data, const fileservice::BlockBuffer&) {
            // The call with the abort number is no part of the program, so its data is left out.
            // Returning true in every case lets the transfer run on; stopping is left to the stop
            // object handed over with the events.
            if (n != fileservice::kAbortBlockNumber) program.append(data.begin(), data.end());
            return true;
        },
        progress.Events(stop));
    // Ends the progress display before the outcome is reported, so that a message does not land on
    // its line.
    progress.Finish();
    // After a failed or stopped transfer the text may be partial; leaving here keeps it from being
    // drawn as a whole program.
    if (const int status = TransferOutcome(shown, r, kExitLocalFile, signals); status != kExitOk) return status;
    // The NC's name of the file, whichever separators the user typed.
    return Plot(options, shown, FromNc(SplitRemote(*remote).name), program, signals);
}

}  // namespace ncferry::cli
