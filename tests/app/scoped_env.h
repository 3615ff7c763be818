// An environment variable set for a test's length: the transfer log or the temporary folder
// pointed into the test's own folder.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace ncferry::app::testing {

// An environment variable set for the test's length.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace ncferry::app::testing
