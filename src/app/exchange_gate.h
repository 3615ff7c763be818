// Keeps exchanges with the NC from overlapping. The engine and the message buffer exist once
// and take no locks; while one operation talks to the NC (also while it lets the window handle
// events, and for a whole DNC run on its worker thread), any other that would talk to it is
// refused with a short note instead.
#pragma once

#include <atomic>
#include <string_view>

namespace ncferry::app {

inline constexpr std::string_view kBusyText = "NC busy: another operation is under way";

class ExchangeGate {
public:
    // True when the caller may talk to the NC; it then owns the gate until Leave().
    bool TryEnter() {
        bool expected = false;
        return busy_.compare_exchange_strong(expected, true);
    }
    void Leave() { busy_.store(false); }
    bool Busy() const { return busy_.load(); }

private:
    std::atomic<bool> busy_{false};
};

// Holds the gate for one handler's exchanges; Entered() is false when someone else holds it.
class GateTicket {
public:
    explicit GateTicket(ExchangeGate& gate) : gate_(gate), entered_(gate.TryEnter()) {}
    ~GateTicket() {
        if (entered_) gate_.Leave();
    }
    GateTicket(const GateTicket&) = delete;
    GateTicket& operator=(const GateTicket&) = delete;
    bool Entered() const { return entered_; }

private:
    ExchangeGate& gate_;
    bool entered_;
};

}  // namespace ncferry::app
