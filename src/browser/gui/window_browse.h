// The main window's side of the remote directory: the listing in ListView1, the directory
// shown in Label1 and the caption, and the file read into Memo1. The handlers of the browse,
// transfer, delete and device-choice controls share these; each expects its caller to hold
// the exchange gate.
#pragma once

#include <cstdint>
#include <string_view>

#include "browser/dir_entry.h"
#include "protocol/result_code.h"

namespace ncferry::app {

class TForm1;

// Lists DirCommand and rebuilds ListView1 from it; a failed listing leaves the rows as they
// were. Either way the code goes to panel 1.
protocol::ResultCode ListDirectory(TForm1& f, std::uint8_t deviceId);
// The same for a listing the browser has run already (after a move into a directory or up).
protocol::ResultCode ShowListing(TForm1& f, protocol::ResultCode code);

// Label1 shows DirCommand, the window's caption RemotePath.
void ShowDirCommand(TForm1& f);
void ShowRemotePath(TForm1& f);

// Back to the root, then lists it.
void ListRoot(TForm1& f);

// The listing record of the row a handler works on: the first selected row of ListView1, as
// the list's item index has always named it; nothing when no row is selected.
const browser::DirEntry* CurrentRow(TForm1& f);

// Reads the NC file `remotePath` into Memo1 block by block; the code goes to panel 1.
protocol::ResultCode ReadRemoteFile(TForm1& f, std::uint8_t deviceId, std::string_view remotePath);

}  // namespace ncferry::app
