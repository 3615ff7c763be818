// An environment variable set for a test's length: the transfer log or the temporary folder
// pointed into the test's own folder.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace ncferry::app::testing {

// The variable naming the folder of the user's settings, where the window keeps its state.
#ifdef _WIN32
inline constexpr const char* kConfigHome = "APPDATA";
#else
inline constexpr const char* kConfigHome = "XDG_CONFIG_HOME";
#endif

// An environment variable set for the test's length.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        Set(name, value.c_str());
    }
    ~ScopedEnv() { Set(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Null unsets it.
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        ::_putenv_s(name, value ? value : "");
#else
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace ncferry::app::testing
