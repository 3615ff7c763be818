// The questions the window asks while an operation holds it, answered as a person answers
// them: clicks on OK and Cancel, Enter, Space, Tab and Esc, given to the toolkit's own message
// boxes, input boxes and dialogs, against the simulated NC. And what a hurried or careless
// person does to them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/form2.h"
#include "browser/gui/window_texts.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/run_texts.h"
#include "person_window.h"

namespace ncferry::app::testing {
namespace {

using Clock = std::chrono::steady_clock;
using ui::Key;
using ui::testing::ModalSeen;

const std::string kOk = "Operation Successful";

// An answer to the modal window open now.
using Answer = std::function<void(Person&)>;

Answer Keys(std::vector<Key> keys) {
    return [keys](Person& person) {
        for (const Key key : keys) person.PressKey(Person::Named(key));
    };
}

Answer ClickOn(const std::string& caption) {
    return [caption](Person& person) { person.ClickButton(caption); };
}

void Expect(Answer answer) {
    Who().Expect([answer](Person& person, const ModalSeen&) { answer(person); });
}

// ---- Answers to the read question ----------------------------------------------------------

struct ReadAnswer {
    const char* name;
    Answer answer;
    bool read;
    friend void PrintTo(const ReadAnswer& a, std::ostream* os) { *os << a.name; }
};

class ReadQuestion : public ::testing::TestWithParam<ReadAnswer> {};

// Double-click the file; the question "确定读取远程文件吗？：\PART.NC" takes the person's answer.
TEST_P(ReadQuestion, TakesThePersonsAnswer) {
    PersonWindow p;
    Expect(GetParam().answer);
    p.DoubleClickFile("PART.NC");
    ASSERT_EQ(SeenTexts().size(), 1u);
    EXPECT_EQ(SeenTexts()[0], std::string(kReadQuestion) + "\\PART.NC");
    EXPECT_FALSE(ModalOpen());
    if (GetParam().read) {
        EXPECT_EQ(p.Form().Memo1Text(), kPart);
        EXPECT_EQ(p.Reads(), 1);
        EXPECT_EQ(p.nc.Panel1(), kOk);
    } else {
        EXPECT_TRUE(p.Form().Memo1->Text().empty());
        EXPECT_EQ(p.Reads(), 0);
    }
    EXPECT_FALSE(p.nc.State().gate.Busy());
}

INSTANTIATE_TEST_SUITE_P(Person, ReadQuestion,
                         ::testing::Values(ReadAnswer{"Enter", Keys({Key::Enter}), true},
                                           ReadAnswer{"ClickOk", ClickOn("OK"), true},
                                           ReadAnswer{"Space", Keys({Key::Space}), true},
                                           ReadAnswer{"ClickCancel", ClickOn("Cancel"), false},
                                           ReadAnswer{"Escape", Keys({Key::Escape}), false},
                                           ReadAnswer{"TabThenSpace", Keys({Key::Tab, Key::Space}),
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sending, deleting, refusing ------------------------------------------------------------

// Send a local file: the file dialog takes the path typed into it and Enter, the save-path
// dialog a click on OK; the file arrives on the NC.
TEST(PersonAnswers, SendTakesTheFileDialogAndTheSavePathDialog) {
    PersonWindow p;
    const fs::path local = p.nc.tmp / "LOCAL.NC";
    WriteBytes(local, "G0 X1\r\nM30\r\n");
    TForm2& form2 = p.nc.w->app->Form2();
    const auto chooseFile = [&](Person& person, const ModalSeen&) {
        person.ChooseFile(local.string());
    };
    Who().Expect(chooseFile);
    Who().Expect([&](Person& person, const ModalSeen& dialog) {
        ASSERT_EQ(dialog.form, &form2);
        EXPECT_EQ(form2.Edit1->Text(), "\\LOCAL.NC");
        person.Click(*form2.BitBtn1);
    });
    Who().Click(*p.Form().BitBtn4);
    EXPECT_EQ(Who().Seen().size(), 2u);
    EXPECT_EQ(ReadBytes(p.nc.Nc("LOCAL.NC")), "G0 X1\r\nM30\r\n");
    EXPECT_EQ(p.nc.Panel1(), kOk);
    // Cancel in the save-path dialog, by Esc, sends nothing.
    Who().Expect(chooseFile);
    Who().Expect([&](Person& person, const ModalSeen&) {
        ui::Edit& edit = *form2.Edit1;
        person.Click(edit);
        person.Key(edit, Person::Named(Key::End));
        for (int i = 0; i < 20 && !edit.Text().empty(); ++i)
            person.Key(edit, Person::Named(Key::Backspace));
        person.Type(edit, "OTHER.NC");
        EXPECT_EQ(edit.Text(), "OTHER.NC");
        person.PressKey(Person::Named(Key::Escape));
    });
    Who().Click(*p.Form().BitBtn4);
    EXPECT_EQ(Who().Seen().size(), 4u);
    EXPECT_FALSE(fs::exists(p.nc.Nc("OTHER.NC")));
}

// The context menu's delete, by a right click and a click on its item; the question takes
// Enter, or a click on Cancel.
TEST(PersonAnswers, DeleteQuestionTakesEnterAndCancel) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("OLD.NC"), "M30\r\n");
    Who().Click(*p.Form().BitBtn7);
    Expect(ClickOn("Cancel"));
    p.DeleteByMenu("OLD.NC");
    EXPECT_EQ(Who().Seen().size(), 1u);
    EXPECT_TRUE(fs::exists(p.nc.Nc("OLD.NC")));
    Expect(Keys({Key::Enter}));
    p.DeleteByMenu("OLD.NC");
    ASSERT_EQ(SeenTexts().size(), 2u);
    EXPECT_EQ(SeenTexts()[1], kDeleteFileQuestion);
    EXPECT_FALSE(fs::exists(p.nc.Nc("OLD.NC")));
    EXPECT_EQ(RowNames(p.Form()), std::vector<std::string>{"PART.NC"});
}

// The refusal "下载文件不能为空!!!" (nothing in the memo to send) goes with a click on OK, or
// with Enter.
TEST(PersonAnswers, ErrorBoxTakesAClickAndEnter) {
    PersonWindow p;
    Expect(ClickOn("OK"));
    Expect(Keys({Key::Enter}));
    Who().Click(*p.Form().BitBtn10);
    Who().Click(*p.Form().BitBtn10);
    ASSERT_EQ(SeenTexts().size(), 2u);
    EXPECT_EQ(SeenTexts()[0], kEmptyMemoText);
    EXPECT_FALSE(ModalOpen());
    EXPECT_FALSE(p.nc.State().gate.Busy());
}

// ---- Closing while a DNC run streams -------------------------------------------------------

struct DncPerson {
    explicit DncPerson(std::vector<std::string> simArgs) : p(std::move(simArgs), true) {
        WriteBytes(program, std::string(246 * 40, 'G'));
        // The run's program chosen in the file dialog: the path typed, Enter.
        Who().Expect(
            [this](Person& person, const ModalSeen&) { person.ChooseFile(program.string()); });
        Who().Click(*p.Form().BitBtn11);
        EXPECT_TRUE(PumpUntil([&] { return p.nc.sim->TraceLines().size() >= 4; }));
        EXPECT_TRUE(p.Form().Dnc().Running());
    }
    PersonWindow p;
    fs::path program = p.nc.tmp / "RUN.NC";
};

// Close during a run: "A DNC run is streaming to the NC: stop it and close?"; Enter takes
// its default, No, and the run goes on; a click on Yes stops it and closes.
TEST(PersonAnswers, CloseDuringARunAsksFirst) {
    DncPerson d({"--dnc-pace", "30"});
    TForm1& f = d.p.Form();
    Expect(Keys({Key::Enter}));
    Who().Click(*f.BitBtn1);
    ASSERT_EQ(SeenTexts().size(), 2u);
    EXPECT_EQ(SeenTexts()[1], dnc::kCloseDuringRunText);
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(f.Dnc().Running());

    Expect(ClickOn("Yes"));
    Who().Click(*f.BitBtn1);
    EXPECT_EQ(Who().Seen().size(), 3u);
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(f.Dnc().Running());
    EXPECT_EQ(d.p.Aborts(), 1);
}

// Feed hold: the NC will not take the abort block. After the normal retries the operator is
// asked; Esc and Cancel keep waiting, a click on OK closes the window at once.
TEST(PersonAnswers, CloseAnywayDuringAFeedHold) {
    DncPerson d({"--dnc-hold", "2"});
    TForm1& f = d.p.Form();
    Clock::time_point okAt;
    Expect(ClickOn("Yes"));
    Expect(Keys({Key::Escape}));
    Expect(ClickOn("Cancel"));
    Expect([&](Person& person) {
        okAt = Clock::now();
        person.ClickButton("OK");
    });
    Who().Click(*f.BitBtn1);
    const auto closedAt = Clock::now();
    const std::vector<std::string> texts = SeenTexts();
    ASSERT_EQ(texts.size(), 5u);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(texts[i], dnc::kCloseAnywayText);
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(f.Dnc().Running());
    EXPECT_LT(closedAt - okAt, std::chrono::seconds(1));
    EXPECT_FALSE(d.p.nc.State().serial.IsOpen());
}

// ---- What a hurried or careless person does -------------------------------------------------

// An Esc that cancelled a question, or one pressed while the window was idle, is no stop of
// the read that comes after it.
TEST(PersonHostile, AnEarlierEscapeStopsNoLaterRead) {
    PersonWindow p;
    Expect(Keys({Key::Escape}));
    Expect(Keys({Key::Enter}));
    p.DoubleClickFile("PART.NC");
    Who().PressKey(Person::Named(Key::Escape));
    p.DoubleClickFile("PART.NC");
    EXPECT_EQ(Who().Seen().size(), 2u);
    EXPECT_EQ(p.Form().Memo1Text(), kPart);
    EXPECT_EQ(p.Aborts(), 0);
    EXPECT_EQ(p.nc.Panel1(), kOk);
}

// A close of the main window while a question of an operation is open: the question goes as
// its Esc would, nothing is read, sent or deleted, and the window closes.
struct CloseCase {
    const char* name;
    std::function<void(PersonWindow&)> ask;  // starts the operation that asks
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseDuringAQuestion : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringAQuestion, EndsTheOperationAndCloses) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("OLD.NC"), "M30\r\n");
    Who().Click(*p.Form().BitBtn7);
    p.nc.Requests();
    bool refused = false;
    GetParam().ask(p);
    Expect([&](Person&) { refused = !p.Form().Close(); });
    // The operation, asked, then closed under its question.
    EXPECT_TRUE(PumpUntil([&] { return !p.Form().Visible(); }, 10000));
    EXPECT_TRUE(refused) << "the window closed under its own question";
    EXPECT_FALSE(ModalOpen());
    EXPECT_TRUE(p.Form().Memo1->Text().empty());
    EXPECT_TRUE(fs::exists(p.nc.Nc("OLD.NC")));
    EXPECT_FALSE(fs::exists(p.nc.Nc("NEW.NC")));
    for (const Traced& t : p.nc.Requests()) EXPECT_NE(t.block, 0) << t.text;
    EXPECT_FALSE(p.nc.State().serial.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Person, CloseDuringAQuestion,
    ::testing::Values(
        CloseCase{"ReadQuestion",
                  [](PersonWindow& p) { p.Form().Defer([&p] { p.DoubleClickFile("OLD.NC"); }); }},
        CloseCase{"DeleteQuestion",
                  [](PersonWindow& p) { p.Form().Defer([&p] { p.DeleteByMenu("OLD.NC"); }); }},
        CloseCase{
            "ErrorBox",
            [](PersonWindow& p) { p.Form().Defer([&p] { Who().Click(*p.Form().BitBtn10); }); }},
        CloseCase{
            "FileDialog",
            [](PersonWindow& p) { p.Form().Defer([&p] { Who().Click(*p.Form().BitBtn4); }); }},
        CloseCase{"SavePathDialog",
                  [](PersonWindow& p) {
                      const fs::path local = p.nc.tmp / "NEW.NC";
                      WriteBytes(local, "M30\r\n");
                      Who().Expect([local](Person& person, const ModalSeen&) {
                          person.ChooseFile(local.string());
                      });
                      p.Form().Defer([&p] { Who().Click(*p.Form().BitBtn4); });
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
