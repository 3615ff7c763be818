// Under Wine the pair is made by the host program, which maps its terminal side to a COM port
// and reads the far side for the test.
#include <stdexcept>

#include "support/pseudo_terminal.h"
#include "support/wine_host.h"

namespace ncferry::testing {

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

}  // namespace

PseudoTerminal::PseudoTerminal() : host_(std::make_shared<WineHost>()) {
    path_ = WineHost::Value(host_->Ask({"pty"}), "com");
    if (path_.empty()) throw std::runtime_error("the Wine host made no COM port");
}

PseudoTerminal::~PseudoTerminal() = default;

unsigned PseudoTerminal::Speed() const {
    return static_cast<unsigned>(std::stoul(WineHost::Value(host_->Ask({"speed"}), "speed")));
}

std::string PseudoTerminal::Drain() {
    return FromHex(WineHost::Value(host_->Ask({"drain"}), "data"));
}

}  // namespace ncferry::testing
