#include "cli/stdin_spool.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/local_files.h"

#include "protocol/unique_fd.h"

namespace ncferry::cli {

namespace {

constexpr DWORD kWaitMs = 100;

enum class Ready { Data, End, Stopped };

// Waits for stdin to have bytes, its end, or a stop. Only a pipe can be asked what it holds;
// a file or a console is read straight away (a console's read ends at Ctrl-C itself).
Ready WaitForInput(HANDLE in, const SignalWatch& signals) {
    if (::GetFileType(in) != FILE_TYPE_PIPE) return Ready::Data;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
            // The writer went away: what it wrote has all been read.
            return ::GetLastError() == ERROR_BROKEN_PIPE ? Ready::End : Ready::Data;
        }
        if (available > 0) return Ready::Data;
        // A writer that never ends must not keep a Ctrl-C waiting.
        if (signals.Requested()) return Ready::Stopped;
        ::Sleep(kWaitMs);
    }
}

}  // namespace

StdinSpool::~StdinSpool() {
    if (path_.empty()) return;
    RemoveLocalFile(path_);
    signals_.ForgetTemporary(path_);
}

bool StdinSpool::Take(std::string& error) {
    if (taken_) return true;
    taken_ = true;
    std::string path = TemporaryPath("ncferry-stdin-XXXXXX");
    UniqueFd fd(signals_.MakeTemporary(path));
    if (!fd.Valid()) {
        error = "stdin: no temporary file to hold it: " + std::string(std::strerror(errno));
        return false;
    }
    path_ = path;
    ::_setmode(0, _O_BINARY);
    const auto in = reinterpret_cast<HANDLE>(::_get_osfhandle(0));
    std::array<char, 65536> buffer;
    for (;;) {
        const Ready ready = WaitForInput(in, signals_);
        if (ready == Ready::End) break;
        if (ready == Ready::Stopped) {
            error = "stdin: stopped before its end";
            return false;
        }
        const int n = ::_read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0 && errno != EPIPE) {
            error = "stdin: " + std::string(std::strerror(errno));
            return false;
        }
        if (n <= 0) {
            // Ctrl-C also ends a console's read; the handler's thread may only now mark it.
            if (::GetFileType(in) == FILE_TYPE_CHAR) ::Sleep(kWaitMs);
            if (signals_.Requested()) {
                error = "stdin: stopped before its end";
                return false;
            }
            break;
        }
        if (!WriteLocal(fd.Get(), std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            error = path_ + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!fd.Close()) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace ncferry::cli
