// The tool's commands; each returns the exit status after saying on stderr what went wrong.
#pragma once

#include "cli/connection.h"
#include "cli/options.h"

namespace ncferry::cli {

int RunList(Connection& connection, const Options& options);
int RunGet(Connection& connection, const Options& options);
int RunPut(Connection& connection, const Options& options);
int RunRemove(Connection& connection, const Options& options);
int RunMakeDir(Connection& connection, const Options& options);
int RunRemoveDir(Connection& connection, const Options& options);
int RunSearch(Connection& connection, const Options& options);
// Streams a part program to the NC block by block while it machines.
int RunDnc(Connection& connection, const Options& options);
// Reads the NC's state record.
int RunState(Connection& connection, const Options& options);

}  // namespace ncferry::cli
