/*
 * Turns an operator's typed answers into a confirmed restart stream, or into the reason there is
 * none. Each round of the loop takes a line and feed, checks them, plans the restart, and asks for
 * a height if the plan lacks only that. A problem either starts another round or ends the
 * dialogue, as the `ask` object decides. The texts in `answer` carry over between rounds, while
 * options and plan start afresh.
 */
#include "dnc/restart_dialogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "dnc/restart_spool.h"

namespace ncferry::dnc {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A number as a person types it: spaces around it and a leading "+" allowed, nothing else.
template <typename T>
std::optional<T> Number(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes "-" but no "+", so the plus is dropped here. "+-5" keeps its plus and
    // fails, where stripping it would have let -5 through.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text, so "12x" is refused, as is a value out of T's range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

RestartChoice AskRestart(const std::string& programPath, RestartAnswer answer, RestartAsk& ask) {
    RestartChoice choice;
    bool programRead = false;
    const RestartPlan none;
    // Asked again after a refusal, with the line the refusal proposes.
    while (ask.AskLine(answer)) {
        const std::optional<std::int64_t> line = Number<std::int64_t>(answer.line);
        if (!line || *line < 1) {
            if (ask.Problem(RestartProblem::NotALine, answer.line, 0, none)) continue;
            choice.end = RestartChoice::End::Refused;
            return choice;
        }
        RestartOptions options;
        if (!Trimmed(answer.feed).empty()) {
            const std::optional<double> feed = Number<double>(answer.feed);
            // Written as a negated range so that "nan", which from_chars accepts for a double,
            // fails too.
            if (!feed || !(*feed > 0 && *feed <= kMaxPlungeFeed)) {
                if (ask.Problem(RestartProblem::NotAFeed, answer.feed, *line, none)) continue;
                choice.end = RestartChoice::End::Refused;
                return choice;
            }
            options.plungeFeed = feed;
        }
        std::string height = answer.safeZ;
        RestartAsk::Reply heightReply =
            Trimmed(height).empty() ? RestartAsk::Reply::Unasked : RestartAsk::Reply::Given;
        std::string error;
        if (!programRead && !ReadWholeProgram(programPath, choice.program, error)) {
            // The reply is ignored: another line would not make the file readable.
            ask.Problem(RestartProblem::Unreadable, error, *line, none);
            choice.end = RestartChoice::End::Unreadable;
            return choice;
        }
        programRead = true;
        RestartPlan plan;
        // Plans at most twice: once without a height, and again if AskSafeZ gives one.
        for (;;) {
            if (heightReply == RestartAsk::Reply::Given) {
                const std::optional<double> z = Number<double>(height);
                // Leaves options.safeZ empty, which the check after the loop takes as a bad
                // height.
                if (!z || !std::isfinite(*z)) break;
                options.safeZ = z;
            }
            plan = PlanRestart(choice.program, *line, options);
            // Z is unknown there (never set, or lost by a tool change, G28, G53...): the
            // operator gives the height.
            if (!plan.needsSafeZ || heightReply != RestartAsk::Reply::Unasked) break;
            heightReply = ask.AskSafeZ(*line, plan, height);
            if (heightReply == RestartAsk::Reply::Cancelled) return choice;
            if (heightReply == RestartAsk::Reply::Unasked) break;
        }
        if (heightReply == RestartAsk::Reply::Given && !options.safeZ) {
            if (ask.Problem(RestartProblem::NotAHeight, height, *line, none)) continue;
            choice.end = RestartChoice::End::Refused;
            return choice;
        }
        if (!plan.ok) {
            if (ask.Problem(RestartProblem::Refused, plan.refusal, *line, plan)) {
                if (plan.proposedLine) answer.line = std::to_string(*plan.proposedLine);
                continue;
            }
            choice.end = RestartChoice::End::Refused;
            return choice;
        }
        choice.stream = RestartStream(choice.program, plan);
        // The stream ends with the program from startOffset on, so what exceeds that tail is the
        // prefix: 1000 bytes restarted at 400 leave 600, and a stream of 680 has a prefix of 80.
        const std::size_t rest =
            choice.program.size() - std::min(plan.startOffset, choice.program.size());
        choice.prefix = choice.stream.size() >= rest ? choice.stream.size() - rest : 0;
        // Declining leaves `end` at Cancelled although program and stream are already filled, so
        // callers must go by `end`.
        if (!ask.Confirm(*line, plan, choice.stream, choice.prefix)) return choice;
        choice.end = RestartChoice::End::Confirmed;
        choice.line = *line;
        choice.plan = std::move(plan);
        return choice;
    }
    return choice;
}

}  // namespace ncferry::dnc
