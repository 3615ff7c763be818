/*
 * Tests two stages of fault injection: rule text such as "drop:0.25" or "delay@3" is parsed into a
 * FaultRule, and a FaultDecider turns a list of rules and a seed into a set of fault bits for each
 * request. The decider tests mostly go through Sequence, which keeps the bits of the first n
 * decisions so that whole runs can be compared. To read a single fault back, they wrap the stored
 * bits in a FaultDecision and ask Has.
 */
#include "sim/faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ncferry::sim {
namespace {

// For a refused text only `text` and `ok` count, because the test returns before it looks at the
// other fields. An accepted rule sets either `at` or `probability`, and the other one is expected
// to be 0.
struct RuleCase {
    const char* text;
    bool ok;
    FaultKind kind;
    std::uint64_t at;
    double probability;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.text; }
};

class FaultRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FaultRules, Parse) {
    const auto& c = GetParam();
    FaultRule rule;
    std::string error;
    ASSERT_EQ(ParseFaultRule(c.text, rule, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(rule.kind, c.kind);
    EXPECT_EQ(rule.atRequest, c.at);
    EXPECT_DOUBLE_EQ(rule.probability, c.probability);
}

// "@" takes a request number counted from 1, so "@0" is refused. ":" takes a probability from 0 to
// 1 with both ends allowed, and "nan" is refused along with values outside that range.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRules,
    ::testing::Values(RuleCase{"drop:0.25", true, FaultKind::Drop, 0, 0.25},
                      RuleCase{"delay@3", true, FaultKind::Delay, 3, 0},
                      RuleCase{"duplicate:1", true, FaultKind::Duplicate, 0, 1},
                      RuleCase{"corrupt:0", true, FaultKind::Corrupt, 0, 0},
                      RuleCase{"lrc@1", true, FaultKind::Lrc, 1, 0},
                      RuleCase{"id@2", true, FaultKind::WrongId, 2, 0},
                      RuleCase{"lower:0.5", true, FaultKind::LowerHex, 0, 0.5},
                      RuleCase{"garbage@9", true, FaultKind::Garbage, 9, 0},
                      RuleCase{"exception:0.1", true, FaultKind::Exception, 0, 0.1},
                      RuleCase{"drop", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop@0", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop@-1", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop:1.5", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop:-0.1", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop:nan", false, FaultKind::Drop, 0, 0},
                      RuleCase{"drop:", false, FaultKind::Drop, 0, 0},
                      RuleCase{"explode:0.5", false, FaultKind::Drop, 0, 0}));

// Each call builds a fresh decider, so no random state carries over from one call to the next.
// Element i belongs to request i + 1.
std::vector<std::uint16_t> Sequence(std::vector<FaultRule> rules, std::uint64_t seed, int n) {
    FaultDecider decider(std::move(rules), seed);
    std::vector<std::uint16_t> out;
    for (int i = 0; i < n; ++i) out.push_back(decider.Next().kinds);
    return out;
}

TEST(FaultDecider, TheSameSeedGivesTheSameFaults) {
    const std::vector<FaultRule> rules{{FaultKind::Drop, 0, 0.3}, {FaultKind::Delay, 0, 0.2}};
    EXPECT_EQ(Sequence(rules, 42, 500), Sequence(rules, 42, 500));
    EXPECT_NE(Sequence(rules, 42, 500), Sequence(rules, 43, 500));
}

TEST(FaultDecider, ARequestNumberFiresExactlyOnce) {
    const auto seq = Sequence({{FaultKind::Exception, 3, 0}, {FaultKind::Drop, 5, 0}}, 1, 10);
    // The index counts from 0 and requests from 1, so the rule for request 3 must show at index 2
    // and nowhere else.
    for (int i = 0; i < 10; ++i) {
        const FaultDecision d{seq[static_cast<std::size_t>(i)], 0};
        EXPECT_EQ(d.Has(FaultKind::Exception), i + 1 == 3) << i;
        EXPECT_EQ(d.Has(FaultKind::Drop), i + 1 == 5) << i;
    }
}

TEST(FaultDecider, ProbabilitiesHoldOverManyRequests) {
    const auto seq = Sequence(
        {{FaultKind::Drop, 0, 0.25}, {FaultKind::Lrc, 0, 1.0}, {FaultKind::Garbage, 0, 0.0}}, 7,
        20000);
    int drops = 0;
    for (const auto kinds : seq) {
        const FaultDecision d{kinds, 0};
        drops += d.Has(FaultKind::Drop);
        EXPECT_TRUE(d.Has(FaultKind::Lrc));
        EXPECT_FALSE(d.Has(FaultKind::Garbage));
    }
    // The standard deviation of the share is sqrt(0.25 * 0.75 / 20000), about 0.003, so a
    // tolerance of 0.02 leaves more than six of them. The seed is fixed as well, so the result
    // does not vary between runs.
    EXPECT_NEAR(drops / 20000.0, 0.25, 0.02);
}

TEST(FaultDecider, AddingARequestNumberRuleDoesNotShiftTheRandomOnes) {
    // Rules by request number draw nothing, so they leave the other faults where they were.
    const std::vector<FaultRule> random{{FaultKind::Drop, 0, 0.5}};
    const auto plain = Sequence(random, 5, 200);
    const auto mixed = Sequence({{FaultKind::Drop, 0, 0.5}, {FaultKind::Garbage, 10, 0}}, 5, 200);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Only the Drop bit is compared, since the mixed run also carries Garbage at request 10.
        EXPECT_EQ((FaultDecision{plain[i], 0}.Has(FaultKind::Drop)),
                  (FaultDecision{mixed[i], 0}.Has(FaultKind::Drop)));
    }
}

TEST(FaultDecider, NamesListTheFaultsThatFired) {
    FaultDecision d;
    std::string names;
    AppendFaultNames(d, names);
    EXPECT_EQ(names, "-");
    d.Add(FaultKind::Drop);
    d.Add(FaultKind::WrongId);
    // AppendFaultNames adds to the string, so the "-" from the empty decision has to be cleared
    // first.
    names.clear();
    AppendFaultNames(d, names);
    EXPECT_EQ(names, "drop,id");
}

}  // namespace
}  // namespace ncferry::sim
