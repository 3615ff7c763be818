// The restart dialogue's sequence: what the operator types is read as a person means it, each
// answer that will not do is said and asked again (or ends it, as for the tool), a safe Z is
// asked only where Z alone is unknown, and nothing is ready before the preamble is confirmed.
#include "dnc/restart_dialogue.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace ncferry::dnc {
namespace {

namespace fs = std::filesystem;

// Line 5 is inside a drilling cycle (4 is proposed); Z is unknown before line 9 (after M06).
const std::string kProgram =
    "G21 G90 G54\rG0 X0 Y0 Z20 F100\rG1 Z-1 F150\rG99 G81 X10 Y10 Z-5 R2\rX20\rG80\r"
    "T2 M06\rG0 X5 Y5\rG1 X6\rX7\rM30\r";

// Answers as scripted; what it was told, in order.
struct Script final : RestartAsk {
    // An empty queue reads as the operator cancelling, so a case that ends by cancelling just
    // lists no further answer.
    std::deque<RestartAnswer> lines;  // one per time the line is asked
    std::deque<std::string> heights;  // "!" cancels
    bool again = true;                // a problem asks the line again
    bool confirm = true;
    std::vector<std::string> told;

    // Notes the line on offer before answering, so the record shows what the dialogue put forward:
    // the first offer, the text typed last, or a proposal after a refusal.
    bool AskLine(RestartAnswer& answer) override {
        told.push_back("line? " + answer.line);
        if (lines.empty()) return false;
        // The scripted answer overwrites the whole struct, so a safe Z the dialogue passed in is
        // saved first and put back unless the script brings its own.
        const std::string safeZ = answer.safeZ;
        answer = lines.front();
        if (answer.safeZ.empty()) answer.safeZ = safeZ;
        lines.pop_front();
        return true;
    }
    // Tells three outcomes apart: no scripted height means the question was not put to anyone,
    // which leaves the refusal standing; "!" cancels the dialogue; anything else is handed over as
    // typed, even when it is no height.
    Reply AskSafeZ(std::int64_t line, const RestartPlan&, std::string& height) override {
        told.push_back("z? " + std::to_string(line));
        if (heights.empty()) return Reply::Unasked;
        height = heights.front();
        heights.pop_front();
        return height == "!" ? Reply::Cancelled : Reply::Given;
    }
    bool Problem(RestartProblem problem, const std::string& what, std::int64_t line,
                 const RestartPlan& plan) override {
        // Indexed by the enumerator's value, so the order here must match that of RestartProblem.
        static const char* const kNames[] = {"not a line", "not a feed", "not a height", "refused",
                                             "unreadable"};
        std::string text = kNames[static_cast<int>(problem)];
        // A refusal is noted by its line number without the text that came with it, so the cases
        // do not depend on that wording.
        if (problem != RestartProblem::Refused) text += ": " + what;
        if (problem == RestartProblem::Refused) text += " " + std::to_string(line);
        if (plan.proposedLine) text += " -> " + std::to_string(*plan.proposedLine);
        told.push_back(text);
        return again;
    }
    bool Confirm(std::int64_t line, const RestartPlan&, std::string_view, std::size_t) override {
        told.push_back("confirm " + std::to_string(line));
        return confirm;
    }
};

// One scripted dialogue and its expected outcome. `line` is compared only when the end is
// Confirmed, so the 0 in the other cases is never checked. `name` becomes part of the test's name
// and has to be unique and made of characters gtest accepts there.
struct Case {
    const char* name;
    std::vector<RestartAnswer> lines;
    std::vector<std::string> heights;
    bool again;
    bool confirm;
    RestartChoice::End end;
    std::int64_t line;
    std::vector<std::string> told;
};

class RestartDialogueCases : public ::testing::TestWithParam<Case> {};

// Runs one case against a real file and compares the complete record, so a question too many, one
// missing or one out of order fails the test.
TEST_P(RestartDialogueCases, AsksAndTells) {
    const Case& c = GetParam();
    const std::string dir =
        testing::MakeTempFolder((fs::temp_directory_path() / "ncferry-dialogue-XXXXXX").string());
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/P.NC";
    // Binary mode keeps the bare carriage returns as they are, and the temporary stream closes at
    // the end of the statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << kProgram;
    Script ask;
    ask.lines.assign(c.lines.begin(), c.lines.end());
    ask.heights.assign(c.heights.begin(), c.heights.end());
    ask.again = c.again;
    ask.confirm = c.confirm;
    const RestartChoice choice = AskRestart(path, {"3", "", ""}, ask);
    fs::remove_all(dir);

    EXPECT_EQ(ask.told, c.told);
    EXPECT_EQ(choice.end, c.end);
    // The line, program, plan and stream are checked only for a confirmed choice.
    if (c.end != RestartChoice::End::Confirmed) return;
    EXPECT_EQ(choice.line, c.line);
    EXPECT_EQ(choice.program, kProgram);
    // The stream is the preamble and the program from the line on.
    ASSERT_TRUE(choice.plan.ok);
    EXPECT_EQ(choice.stream.substr(choice.prefix), kProgram.substr(choice.plan.startOffset));
    EXPECT_EQ(choice.stream.substr(0, choice.prefix), choice.plan.preamble);
}

using End = RestartChoice::End;
// After text that is no line, the next offer repeats what was typed ("line? three"); after a
// refusal it is the proposal, so typing 5 leads to "line? 4". A bad height goes back to the line
// question, and the height is then asked anew. Where the script runs out of lines, the last
// "line?" entry has no answer and the end is Cancelled.
INSTANTIATE_TEST_SUITE_P(
    , RestartDialogueCases,
    ::testing::Values(
        Case{"OfferedLineTaken",
             {{"3", "", ""}},
             {},
             true,
             true,
             End::Confirmed,
             3,
             {"line? 3", "confirm 3"}},
        Case{"SpacesAndPlusAsAPersonTypesThem",
             {{" +3 ", " 75 ", ""}},
             {},
             true,
             true,
             End::Confirmed,
             3,
             {"line? 3", "confirm 3"}},
        Case{"CancelledAtOnce", {}, {}, true, true, End::Cancelled, 0, {"line? 3"}},
        Case{"NotConfirmed",
             {{"3", "", ""}},
             {},
             true,
             false,
             End::Cancelled,
             0,
             {"line? 3", "confirm 3"}},
        Case{"NotALineAskedAgain",
             {{"three", "", ""}, {"0", "", ""}, {"3x", "", ""}, {"99999999999999999999", "", ""}},
             {},
             true,
             true,
             End::Cancelled,
             0,
             {"line? 3", "not a line: three", "line? three", "not a line: 0", "line? 0",
              "not a line: 3x", "line? 3x", "not a line: 99999999999999999999",
              "line? 99999999999999999999"}},
        Case{
            "NotAFeed",
            {{"3", "0", ""}, {"3", "nan", ""}, {"3", "inf", ""}, {"3", "2e6", ""}, {"3", "-5", ""}},
            {},
            true,
            true,
            End::Cancelled,
            0,
            {"line? 3", "not a feed: 0", "line? 3", "not a feed: nan", "line? 3", "not a feed: inf",
             "line? 3", "not a feed: 2e6", "line? 3", "not a feed: -5", "line? 3"}},
        Case{"RefusedLineOffersTheProposal",
             {{"5", "", ""}, {"4", "", ""}},
             {},
             true,
             true,
             End::Confirmed,
             4,
             {"line? 3", "refused 5 -> 4", "line? 4", "confirm 4"}},
        Case{"RefusalEndsItForTheTool",
             {{"5", "", ""}},
             {},
             false,
             true,
             End::Refused,
             0,
             {"line? 3", "refused 5 -> 4"}},
        Case{"SafeZAskedWhereZIsUnknown",
             {{"9", "", ""}},
             {"50"},
             true,
             true,
             End::Confirmed,
             9,
             {"line? 3", "z? 9", "confirm 9"}},
        Case{"SafeZThatIsNoHeightAskedAgain",
             {{"9", "", ""}, {"9", "", ""}, {"9", "", ""}},
             {"high", "1e999", "!"},
             true,
             true,
             End::Cancelled,
             0,
             {"line? 3", "z? 9", "not a height: high", "line? 9", "z? 9", "not a height: 1e999",
              "line? 9", "z? 9"}},
        Case{"SafeZUnaskedLeavesTheRefusal",
             {{"9", "", ""}},
             {},
             false,
             true,
             End::Refused,
             0,
             {"line? 3", "z? 9", "refused 9 -> 7"}},
        Case{"SafeZGivenBeforeAsksNothing",
             {{"9", "", "50"}},
             {},
             true,
             true,
             End::Confirmed,
             9,
             {"line? 3", "confirm 9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An unreadable file ends the dialogue even though `again` is left true here, so the line is not
// asked a second time.
TEST(RestartDialogue, UnreadableProgramEndsIt) {
    Script ask;
    ask.lines = {{"3", "", ""}};
    const RestartChoice choice = AskRestart("/nonexistent/ncferry/P.NC", {"3", "", ""}, ask);
    EXPECT_EQ(choice.end, RestartChoice::End::Unreadable);
    // The question and the problem are the only entries; this has to be an ASSERT because the next
    // check indexes the second one.
    ASSERT_EQ(ask.told.size(), 2u);
    // Searching from position 0 makes this a prefix test, which leaves the reason after the path
    // open.
    EXPECT_EQ(ask.told[1].rfind("unreadable: /nonexistent/ncferry/P.NC: ", 0), 0u) << ask.told[1];
}

}  // namespace
}  // namespace ncferry::dnc
