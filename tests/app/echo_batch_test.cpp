// The DNC echo handed to the memo a batch at a time must leave the memo as the block-by-block
// inserts would, however much of a long batch it dropped before it went in.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "dnc/gui/echo_batch.h"

namespace ncferry::dnc {
namespace {

using BlockSource = std::function<QString(qsizetype added)>;

// A memo holding `prefill` characters, the last `selected` of them selected, takes batches of
// `batches` characters each (whole blocks from `next`, the last one may run over); after each
// one it must hold what the block-by-block inserts leave: past the limit cleared before a
// block, then the block's text in place of the selection.
void ExpectBlockByBlock(qsizetype limit, qsizetype prefill, qsizetype selected,
                        const std::vector<qsizetype>& batches, const BlockSource& next) {
    QPlainTextEdit memo;
    memo.setUndoRedoEnabled(false);
    memo.setPlainText(QString(prefill, QLatin1Char('m')));
    QTextCursor cursor = memo.textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(selected));
    memo.setTextCursor(cursor);

    QString expected(prefill, QLatin1Char('m'));
    for (const qsizetype size : batches) {
        EchoBatch batch(limit);
        qsizetype mostHeld = 0;
        qsizetype longest = 0;
        for (qsizetype added = 0; added < size;) {
            const QString block = next(added);
            if (expected.size() > limit) expected.clear();
            expected.chop(std::exchange(selected, 0));
            expected += block;
            batch.Add(block);
            added += block.size();
            mostHeld = std::max(mostHeld, batch.Held());
            longest = std::max(longest, block.size());
        }
        batch.InsertInto(&memo);
        ASSERT_EQ(memo.toPlainText(), expected)
            << "limit " << limit << ", prefill " << prefill << ", batch of " << size;
        // What a batch holds stays within two memos and blocks, whatever it took in.
        ASSERT_LE(mostHeld, 2 * (limit + longest));
    }
}

// Part-program blocks of up to `lines` lines of 20 to 60 characters.
BlockSource ProgramBlocks(std::mt19937& rng, int lines) {
    return [&rng, lines](qsizetype added) {
        std::uniform_int_distribution<int> lineCount(0, lines), lineSize(20, 60), digit(0, 9);
        QString block;
        for (int n = lineCount(rng); n >= 0; --n) {
            QString line = QStringLiteral("N%1 G01 X").arg(added + block.size());
            while (line.size() < lineSize(rng)) line += QChar(u'0' + digit(rng));
            block += line + QLatin1Char('\n');
        }
        return block;
    };
}

struct Case {
    const char* name;
    qsizetype prefill;
    qsizetype selected;
    std::vector<qsizetype> batches;
    int lines;  // per block at most
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class EchoAtTheMemoLimit : public ::testing::TestWithParam<Case> {};

TEST_P(EchoAtTheMemoLimit, MemoEndsAsBlockByBlock) {
    const Case& c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.prefill + c.lines));
    ExpectBlockByBlock(kMemoLimit, c.prefill, c.selected, c.batches, ProgramBlocks(rng, c.lines));
}

constexpr qsizetype L = kMemoLimit;

INSTANTIATE_TEST_SUITE_P(
    Echo, EchoAtTheMemoLimit,
    ::testing::Values(Case{"SmallBatchesIntoAnEmptyMemo", 0, 0, {3000, 50000, 1}, 8},
                      Case{"FullMemoAtTheLimit", L, 0, {2 * L + 5}, 6},
                      Case{"FullMemoPastTheLimitWithSelection", L + 1, 300, {L / 2, 2 * L}, 3},
                      Case{"BlocksOfManyLines", L / 3, 0, {4 * L}, 40}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Small limits reach every way a clear can fall against what a batch dropped.
TEST(EchoBatch, AnyLimitAnyBlocksAnyPrefill) {
    std::mt19937 rng(20261216);
    for (int trial = 0; trial < 3000; ++trial) {
        const qsizetype limit = std::uniform_int_distribution<qsizetype>(1, 40)(rng);
        const qsizetype prefill = std::uniform_int_distribution<qsizetype>(0, 2 * limit + 2)(rng);
        const qsizetype selected =
            std::uniform_int_distribution<qsizetype>(0, std::min<qsizetype>(prefill, 3))(rng);
        std::vector<qsizetype> batches(std::uniform_int_distribution<std::size_t>(1, 3)(rng));
        for (auto& b : batches) b = std::uniform_int_distribution<qsizetype>(0, 8 * limit)(rng);
        const int longest = std::uniform_int_distribution<int>(1, 2 * static_cast<int>(limit))(rng);
        int counter = 0;
        const BlockSource blocks = [&](qsizetype) {
            QString block(std::uniform_int_distribution<int>(1, longest)(rng), QLatin1Char('x'));
            block[0] = QChar(u'a' + counter++ % 26);
            if (block.size() > 1) block[block.size() - 1] = QLatin1Char('\n');
            return block;
        };
        ExpectBlockByBlock(limit, prefill, selected, batches, blocks);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace ncferry::dnc
