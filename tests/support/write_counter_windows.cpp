// Under Wine the host program watches the folder: a close after writing is what Linux reports,
// whatever Wine's own change notifications make of it.
#include "support/wine_host.h"
#include "support/write_counter.h"

namespace ncferry::testing {

WriteCounter::WriteCounter(const std::filesystem::path& dir) : host_(std::make_shared<WineHost>()) {
    host_->Ask({"watch " + WineHost::UnixPath(dir)});
}

WriteCounter::~WriteCounter() = default;

int WriteCounter::Writes(const std::string& name) {
    return std::stoi(WineHost::Value(host_->Ask({"writes " + name}), "writes"));
}

}  // namespace ncferry::testing
