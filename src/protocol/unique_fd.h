// Owners of what the system hands out and wants back: a descriptor, a handle, a socket. Each
// closes its value when it goes; Close() is for where a failing close means lost data (a file
// just written).
#pragma once

#include <utility>

namespace ncferry {

// `Traits` names the value's type, the value that holds nothing, and how one is closed.
template <typename Traits>
class UniqueResource {
  public:
    using Value = typename Traits::Value;

    UniqueResource() = default;
    explicit UniqueResource(Value value) : value_(value) {}
    UniqueResource(UniqueResource&& other) noexcept
        : value_(std::exchange(other.value_, Traits::None())) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.value_, Traits::None()));
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    Value Get() const { return value_; }
    bool Valid() const { return Traits::Valid(value_); }
    Value Release() { return std::exchange(value_, Traits::None()); }
    void Reset(Value value = Traits::None()) {
        if (Valid()) Traits::Close(value_);
        value_ = value;
    }
    // Closes now; false when the close failed (the system's error says why).
    bool Close() { return !Valid() || Traits::Close(std::exchange(value_, Traits::None())); }

  private:
    Value value_ = Traits::None();
};

// close() or _close(), whichever the platform has (unique_fd_posix.cpp, unique_fd_windows.cpp):
// 0, or -1 with errno (on Windows also GetLastError()) set.
int CloseDescriptor(int fd);

struct DescriptorTraits {
    using Value = int;
    static constexpr int None() { return -1; }
    static bool Valid(int fd) { return fd >= 0; }
    static bool Close(int fd) { return CloseDescriptor(fd) == 0; }
};

// A descriptor of the C runtime: a POSIX descriptor, or on Windows one of _wopen's or of a
// handle given to _open_osfhandle.
using UniqueFd = UniqueResource<DescriptorTraits>;

}  // namespace ncferry
