// A Windows handle that closes itself (files, consoles, ports, processes), and the way between
// a handle and the C runtime's descriptors that UniqueFd holds. Windows code only.
#pragma once

#include <io.h>
#include <windows.h>

#include <cstdint>

#include "protocol/unique_fd.h"

namespace ncferry {

struct HandleTraits {
    using Value = HANDLE;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    // CreateFileW fails with INVALID_HANDLE_VALUE, other calls with a null handle.
    static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool Close(HANDLE h) { return ::CloseHandle(h) != 0; }
};

using UniqueHandle = UniqueResource<HandleTraits>;

// The handle behind a descriptor; INVALID_HANDLE_VALUE for none. The runtime is never asked
// about -1: its check of a bad descriptor may end the program.
inline HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Hands `handle` to the C runtime, whose descriptor then owns it (`flags` as _open_osfhandle
// takes them). Invalid, the handle closed, when the runtime has no descriptor left.
inline UniqueFd DescriptorOf(UniqueHandle handle, int flags) {
    if (!handle.Valid()) return UniqueFd();
    UniqueFd fd(::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.Get()), flags));
    if (fd.Valid()) handle.Release();
    return fd;
}

}  // namespace ncferry
