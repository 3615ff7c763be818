// The tool's commands; each returns the exit status after saying what went wrong (Report()).
// A first Ctrl-C (or SIGTERM, SIGHUP) stops the one under way: its exchange gives up at the
// next failed attempt, a transfer sends the abort block, and the status is 128 + the signal.
#pragma once

#include "cli/connection.h"
#include "cli/interrupt.h"
#include "cli/options.h"

namespace ncferry::cli {

int RunList(Connection& connection, const Options& options, SignalWatch& signals);
int RunGet(Connection& connection, const Options& options, SignalWatch& signals);
int RunPut(Connection& connection, const Options& options, SignalWatch& signals);
int RunRemove(Connection& connection, const Options& options, SignalWatch& signals);
int RunMakeDir(Connection& connection, const Options& options, SignalWatch& signals);
int RunRemoveDir(Connection& connection, const Options& options, SignalWatch& signals);
int RunSearch(Connection& connection, const Options& options, SignalWatch& signals);
// Streams a part program to the NC block by block while it machines.
int RunDnc(Connection& connection, const Options& options, SignalWatch& signals);
// Reads the NC's state record.
int RunState(Connection& connection, const Options& options, SignalWatch& signals);
// Lists the named machines, or prints a device table as their text; needs no NC.
int RunMachines(const Options& options);
// Prints the transfer log; needs no NC.
int RunLog(const Options& options);

// plot: a local file or stdin (RunPlotLocal), or a file on the NC with --remote.
int RunPlotLocal(const Options& options, SignalWatch& signals);
int RunPlot(Connection& connection, const Options& options, SignalWatch& signals);

}  // namespace ncferry::cli
