// The restart of a broken-off run as the operator is asked for it: the line (and the plunge
// feed), a safe Z where the program leaves Z unknown before the line, then the preamble to
// confirm. The window asks in its dialog and boxes; the tool answers from its options and
// asks only for the confirmation, on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dnc/restart.h"

namespace ncferry::dnc {

// The operator's answers, as typed.
struct RestartAnswer {
    std::string line;
    std::string feed;   // the plunge feed; empty: the program's own
    std::string safeZ;  // given before any question; empty: asked only where Z is unknown
};

enum class RestartProblem {
    NotALine,    // `what`: the text given
    NotAFeed,    // `what`: the text given
    NotAHeight,  // `what`: the text given
    Refused,     // `what`: the planner's reason (the program's code page)
    Unreadable,  // `what`: "PATH: reason"
};

class RestartAsk {
  public:
    enum class Reply { Given, Cancelled, Unasked };
    virtual ~RestartAsk() = default;
    // The line (offered: `answer.line`) and the plunge feed. False: cancelled.
    virtual bool AskLine(RestartAnswer& answer) = 0;
    // Where Z stands before `line` is unknown (`plan` says why): the approach's height.
    // Unasked: the refusal stands.
    virtual Reply AskSafeZ(std::int64_t line, const RestartPlan& plan, std::string& height) = 0;
    // What was given will not do (`line` the line asked for; `plan` its plan when refused).
    // True: the line is asked again, offering the plan's proposal when there is one.
    virtual bool Problem(RestartProblem problem, const std::string& what, std::int64_t line,
                         const RestartPlan& plan) = 0;
    // The restart is planned: `stream`'s first `prefix` bytes go before the program's line.
    // True: send it.
    virtual bool Confirm(std::int64_t line, const RestartPlan& plan, std::string_view stream,
                         std::size_t prefix) = 0;
};

struct RestartChoice {
    enum class End { Confirmed, Cancelled, Refused, Unreadable };
    End end = End::Cancelled;
    std::int64_t line = 0;
    std::string program;  // the whole program
    RestartPlan plan;
    std::string stream;      // what the run sends
    std::size_t prefix = 0;  // bytes of it in front of the program's line
};

// Asks for a restart of the program at `programPath`, offering `answer` first.
RestartChoice AskRestart(const std::string& programPath, RestartAnswer answer, RestartAsk& ask);

}  // namespace ncferry::dnc
