// A window handler's claim on the NC for one operation: the exchange gate (no other operation
// of this window), the input guard (no input meanwhile) and the NC's lock (no other program).
#pragma once

#include "app/exchange_gate.h"
#include "protocol/nc_lock.h"

namespace ncferry::app {

class TForm1;

class OperationTicket {
  public:
    explicit OperationTicket(TForm1& form);
    ~OperationTicket();
    OperationTicket(const OperationTicket&) = delete;
    OperationTicket& operator=(const OperationTicket&) = delete;

    bool Entered() const { return entered_; }
    // Shows in panel 1 why the operation may not run: another operation of this window, or
    // another program that holds the NC.
    void ShowRefusal() const;

  private:
    TForm1& form_;
    GateTicket gate_;
    protocol::NcLock lock_;
    bool entered_ = false;
};

}  // namespace ncferry::app
