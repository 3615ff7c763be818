#include "cli/interrupt.h"

namespace ncferry::cli {

namespace {

// A signal handler can only reach the process's own storage.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next Ctrl-C has the default effect.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &previous_);
}

StopOnInterrupt::~StopOnInterrupt() {
    sigaction(SIGINT, &previous_, nullptr);
}

bool StopOnInterrupt::Requested() const {
    return interrupted != 0;
}

}  // namespace ncferry::cli
