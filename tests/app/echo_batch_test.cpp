// The DNC echo handed to the memo a batch at a time must leave the memo as the block-by-block
// inserts would, however much of a long batch it dropped before it went in; the limit counts
// the memo's units, whatever the text's bytes.
#include "dnc/gui/echo_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "ui/controls.h"

namespace ncferry::dnc {
namespace {

using BlockSource = std::function<std::string(std::size_t added)>;

constexpr std::array<ui::ControlRow, 1> kMemoOnly{
    {{"Memo", ui::ControlKind::Memo, {0, 0, 400, 300}}}};
const ui::FormLayout kMemoForm{"EchoMemo",     "Echo", {0, 0, 400, 300},
                             ui::FormFont(), false,  kMemoOnly};

// A memo holding `prefill` units, the last `selected` of them selected, takes batches of
// `batches` units each (whole blocks from `next`, the last one may run over); after each one it
// must hold what the block-by-block inserts leave: past the limit cleared before a block, then
// the block's text in place of the selection.
void ExpectBlockByBlock(std::size_t limit, std::size_t prefill, std::size_t selected,
                        const std::vector<std::size_t>& batches, const BlockSource& next) {
    ui::Form form(app::testing::Kit(), kMemoForm);
    ui::Memo& memo = form.Get<ui::Memo>("Memo");
    memo.SetUndoEnabled(false);
    memo.SetText(std::string(prefill, 'm'));
    memo.SetSelection(prefill - selected, selected);

    // The prefill is ASCII: its bytes are its units.
    std::string expected(prefill, 'm');
    std::size_t expectedUnits = prefill;
    for (const std::size_t size : batches) {
        EchoBatch batch(limit);
        std::size_t mostHeld = 0;
        std::size_t longest = 0;
        for (std::size_t added = 0; added < size;) {
            const std::string block = next(added);
            const std::size_t units = ui::MemoUnits(block);
            if (expectedUnits > limit) {
                // The selection goes with the text.
                expected.clear();
                expectedUnits = 0;
                selected = 0;
            }
            expected.resize(expected.size() - selected);
            expectedUnits -= std::exchange(selected, 0);
            expected += block;
            expectedUnits += units;
            batch.Add(block);
            added += units;
            mostHeld = std::max(mostHeld, batch.Held());
            longest = std::max(longest, units);
        }
        batch.InsertInto(memo);
        ASSERT_EQ(memo.Length(), expectedUnits);
        ASSERT_EQ(memo.Text(), expected)
            << "limit " << limit << ", prefill " << prefill << ", batch of " << size;
        // What a batch holds stays within two memos and blocks, whatever it took in.
        ASSERT_LE(mostHeld, 2 * (limit + longest));
    }
}

// Part-program blocks of up to `lines` lines of 20 to 60 characters; with `wide`, some of
// them a comment in Chinese, three bytes a unit.
BlockSource ProgramBlocks(std::mt19937& rng, int lines, bool wide) {
    return [&rng, lines, wide](std::size_t added) {
        std::uniform_int_distribution<int> lineCount(0, lines), lineSize(20, 60), digit(0, 9);
        std::string block;
        for (int n = lineCount(rng); n >= 0; --n) {
            std::string line = "N" + std::to_string(added + block.size()) + " G01 X";
            while (line.size() < static_cast<std::size_t>(lineSize(rng)))
                line += static_cast<char>('0' + digit(rng));
            if (wide && digit(rng) < 3) line += " (粗加工 第二刀)";
            block += line + "\n";
        }
        return block;
    };
}

struct Case {
    const char* name;
    std::size_t prefill;
    std::size_t selected;
    std::vector<std::size_t> batches;
    int lines;  // per block at most
    bool wide;  // Chinese comments among the lines
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class EchoAtTheMemoLimit : public ::testing::TestWithParam<Case> {};

TEST_P(EchoAtTheMemoLimit, MemoEndsAsBlockByBlock) {
    const Case& c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.prefill + c.lines));
    ExpectBlockByBlock(kMemoLimit, c.prefill, c.selected, c.batches,
                       ProgramBlocks(rng, c.lines, c.wide));
}

constexpr std::size_t L = kMemoLimit;

INSTANTIATE_TEST_SUITE_P(
    Echo, EchoAtTheMemoLimit,
    ::testing::Values(
        Case{"SmallBatchesIntoAnEmptyMemo", 0, 0, {3000, 50000, 1}, 8, false},
        Case{"FullMemoAtTheLimit", L, 0, {2 * L + 5}, 6, false},
        Case{"FullMemoPastTheLimitWithSelection", L + 1, 300, {L / 2, 2 * L}, 3, false},
        Case{"BlocksOfManyLines", L / 3, 0, {4 * L}, 40, false},
        Case{"ChineseCommentsCountAsUnits", L - 100, 0, {L / 2, 2 * L}, 6, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Small limits reach every way a clear can fall against what a batch dropped; characters of
// one, two (outside the BMP) and three bytes a unit make bytes and units part.
TEST(EchoBatch, AnyLimitAnyBlocksAnyPrefill) {
    std::mt19937 rng(20261216);
    const std::array<std::string, 4> pieces = {"x", "中", "\xF0\x9D\x91\xA5", "é"};
    for (int trial = 0; trial < 3000; ++trial) {
        const bool wide = trial % 2 == 1;
        const std::size_t limit = std::uniform_int_distribution<std::size_t>(1, 40)(rng);
        const std::size_t prefill =
            std::uniform_int_distribution<std::size_t>(0, 2 * limit + 2)(rng);
        const std::size_t selected =
            std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(prefill, 3))(rng);
        std::vector<std::size_t> batches(std::uniform_int_distribution<std::size_t>(1, 3)(rng));
        for (auto& b : batches) b = std::uniform_int_distribution<std::size_t>(0, 8 * limit)(rng);
        const int longest = std::uniform_int_distribution<int>(1, 2 * static_cast<int>(limit))(rng);
        int counter = 0;
        const BlockSource blocks = [&](std::size_t) {
            const int size = std::uniform_int_distribution<int>(1, longest)(rng);
            std::string block(1, static_cast<char>('a' + counter++ % 26));
            for (int i = 1; i + 1 < size; ++i) {
                block += wide ? pieces[std::uniform_int_distribution<std::size_t>(0, 3)(rng)]
                              : pieces[0];
            }
            if (size > 1) block += '\n';
            return block;
        };
        ExpectBlockByBlock(limit, prefill, selected, batches, blocks);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace ncferry::dnc
