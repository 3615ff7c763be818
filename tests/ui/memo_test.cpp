// The memo on a backend: positions in UTF-16 units with a break one unit, whichever breaks a
// text brings; lines from 1.
#include <string>
#include <vector>

#include "ui/contract.h"

namespace ncferry::ui::contract {
namespace {

// Pins down the memo's arithmetic: text goes in with whatever breaks it has, and lengths, carets
// and selections come back in UTF-16 units with a break as one. Text returns line feeds and
// TextCrLf the form for a file, while the positions belong to neither string's bytes. The last
// test edits step by step, so its later expectations rest on the text left by the earlier calls.
const ControlRow kControls[] = {
    {.name = "Memo1", .kind = ControlKind::Memo, .bounds = {8, 8, 380, 200}},
};
const FormLayout kForm{.name = "Form1", .caption = "Memo", .bounds = {100, 100, 400, 220},
                     .controls = kControls};

TEST_P(MemoContract, LengthCountsUtf16UnitsAndABreakAsOne) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t units;
    };
    // The character past the BMP is a surrogate pair, so N, 1, a space and the pair make 5. In the
    // last row two CR LF pairs and two lone CRs make 4.
    const Case cases[] = {
        {"ASCII", "G01 X10.5", 9},
        {"CJK", "程序结束", 4},
        {"a character past the BMP", "N1 \xF0\x9F\x98\x80", 5},
        {"CR LF", "N1\r\nN2", 5},
        {"a lone CR", "N1\rN2", 5},
        {"LF", "N1\nN2", 5},
        {"breaks of all kinds", "\r\n\r\n\r\r", 4},
    };
    auto form = Shown(kForm);
    auto& memo = form->Get<Memo>("Memo1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The free function on the raw text and the memo after SetText must agree, or positions
        // worked out beforehand would miss their place.
        EXPECT_EQ(MemoUnits(c.text), c.units);
        memo.SetText(c.text);
        EXPECT_EQ(memo.Length(), c.units);
    }
}

TEST_P(MemoContract, TextHasLineFeedsAndTheFileTextCrLf) {
    struct Case {
        std::string text;
        std::string shown;
        std::string file;
    };
    const Case cases[] = {
        {"N1\nN2", "N1\nN2", "N1\r\nN2"},
        {"N1\r\nN2\r\n", "N1\nN2\n", "N1\r\nN2\r\n"},
        {"N1\rN2", "N1\nN2", "N1\r\nN2"},
        {"宋体\n", "宋体\n", "宋体\r\n"},
    };
    auto form = Shown(kForm);
    auto& memo = form->Get<Memo>("Memo1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        memo.SetText(c.text);
        EXPECT_EQ(memo.Text(), c.shown);
        EXPECT_EQ(memo.TextCrLf(), c.file);
    }
}

TEST_P(MemoContract, CaretLineAndSelectLineOnEveryKindOfBreak) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t caret;
        std::int64_t caretLine;
        std::int64_t select;  // the line SelectLine is asked for
        std::size_t selStart;
        std::size_t selLength;
        std::int64_t selectedLine;
    };
    const Case cases[] = {
        {"LF", "N1\nN22\nN333", 3, 2, 3, 7, 4, 3},
        {"CR LF", "N1\r\nN22\r\nN333", 6, 2, 2, 3, 3, 2},
        {"CR only", "N1\rN22\rN333", 7, 3, 1, 0, 2, 1},
        {"the caret on a break is the line's end", "N1\nN22", 2, 1, 2, 3, 3, 2},
        {"CJK and a non-BMP character before", "程序\n\xF0\x9F\x98\x80X\nN3", 6, 2, 3, 7, 2, 3},
        {"a line past the last selects the last", "N1\nN2", 0, 1, 9, 3, 2, 2},
        {"a line before the first selects the first", "N1\nN2", 5, 2, 0, 0, 2, 1},
        {"an empty last line", "N1\n", 3, 2, 2, 3, 0, 2},
    };
    auto form = Shown(kForm);
    auto& memo = form->Get<Memo>("Memo1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.text);
        memo.SetSelection(c.caret, 0);
        EXPECT_EQ(memo.CaretLine(), c.caretLine);
        memo.SelectLine(c.select);
        EXPECT_EQ(memo.SelStart(), c.selStart);
        EXPECT_EQ(memo.SelLength(), c.selLength);
        // The selection leaves out the line's break, so both of its ends lie on the selected line.
        EXPECT_EQ(memo.CaretLine(), c.selectedLine);
    }
}

TEST_P(MemoContract, InsertTakesThePlaceOfTheSelectionAndAppendAddsAtTheEnd) {
    auto form = Shown(kForm);
    auto& memo = form->Get<Memo>("Memo1");
    int changes = 0;
    memo.OnChange = [&] { ++changes; };

    memo.AppendLine("N1");  // the first line of an empty memo
    EXPECT_EQ(memo.Text(), "N1");
    // The break goes in front of the new line, and only when the memo has text already, so no
    // empty line is left at the end.
    memo.AppendLine("N2 宋体");
    EXPECT_EQ(memo.Text(), "N1\nN2 宋体");
    memo.AppendText(" M30");
    EXPECT_EQ(memo.Text(), "N1\nN2 宋体 M30");

    memo.SetSelection(3, 2);  // "N2"
    memo.InsertAtCaret("N20");
    EXPECT_EQ(memo.Text(), "N1\nN20 宋体 M30");
    // The caret lands behind the inserted text: start 3 plus the 3 units of N20.
    EXPECT_EQ(memo.SelStart(), 6u);
    EXPECT_EQ(memo.SelLength(), 0u);

    // Appending leaves a selection before the end where it was.
    memo.SetSelection(0, 2);
    memo.AppendLine("N3");
    EXPECT_EQ(memo.Text(), "N1\nN20 宋体 M30\nN3");
    EXPECT_EQ(memo.SelStart(), 0u);
    // Inserting nothing still removes the selection. N1 goes, its break stays, and the text now
    // begins with an empty line.
    memo.InsertAtCaret("");
    EXPECT_EQ(memo.Text(), "\nN20 宋体 M30\nN3");
    // Six edits came before this. It is a lower bound because a backend may report one edit as
    // more than one change.
    EXPECT_GE(changes, 6);  // from code too
    // The whole text set anew is a change as well (a multi-line EDIT reports none itself).
    const int before = changes;
    memo.SetText("O1\nG0 X0");
    EXPECT_EQ(changes, before + 1);
}

}  // namespace
}  // namespace ncferry::ui::contract
