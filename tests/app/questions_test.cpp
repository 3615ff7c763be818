// The questions the window asks while an operation holds it, answered as a person answers
// them: real mouse clicks on OK and Cancel, Enter, Space, Tab and Esc, given to the real
// message boxes, input boxes and dialogs through their native windows, against the simulated
// NC. And what a hurried or careless person does to them.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <chrono>
#include <string>

#include "app/form2.h"
#include "browser/gui/window_texts.h"
#include "browser/remote_commands.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/run_texts.h"
#include "nc_window.h"
#include "person.h"

namespace ncferry::app::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPart = "O0001\r\nG0 X0 Y0\r\nG1 X10 F100\r\nM30\r\n";
const std::string kOk = "Operation Successful";

// The window on the simulated NC, shown, its dialogs real; the root holds PART.NC and the
// listing of the root is on screen.
struct PersonWindow {
    explicit PersonWindow(std::vector<std::string> simArgs = {}, bool dnc = false)
        : nc(Via::Udp, std::move(simArgs), {{1, "127.0.0.1"}}, true, dnc) {
        nc.Platform().UseRealDialogs();
        WriteBytes(nc.Nc("PART.NC"), kPart);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Widget(Form())->windowHandle()));
        Click(Widget(*Form().BitBtn7));
        EXPECT_EQ(RowNames(Form()), std::vector<std::string>{"PART.NC"});
        nc.Requests();
    }
    TForm1& Form() { return nc.Form(); }
    QAbstractItemView* List() { return Widget<QAbstractItemView>(*Form().ListView1); }
    QWidget* Viewport() { return List()->viewport(); }
    // The middle of a file's row, in the viewport.
    QPoint RowAt(const std::string& file) {
        const ui::Rect r = Form().ListView1->RowRect(RowOf(*Form().ListView1, file));
        return Viewport()->mapFrom(List(), QPoint(r.left + r.width / 2, r.top + r.height / 2));
    }
    // Requests of a file read among those the NC saw since the last look.
    int Reads() {
        int n = 0;
        for (const Traced& t : nc.Requests())
            n += t.block == 0 && t.text.find("PART.NC") != std::string::npos;
        return n;
    }

    SimWindow nc;
};

// ---- Answers to the read question ----------------------------------------------------------

struct ReadAnswer {
    const char* name;
    std::function<void(QWidget*)> answer;
    bool read;
    friend void PrintTo(const ReadAnswer& a, std::ostream* os) { *os << a.name; }
};

class ReadQuestion : public ::testing::TestWithParam<ReadAnswer> {};

// Double-click the file; the question "确定读取远程文件吗？：\PART.NC" takes the person's answer.
TEST_P(ReadQuestion, TakesThePersonsAnswer) {
    PersonWindow p;
    Answers answers;
    answers.Then(GetParam().answer);
    DoubleClick(p.Viewport(), p.RowAt("PART.NC"));
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], QString::fromUtf8(std::string(kReadQuestion) + "\\PART.NC"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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

INSTANTIATE_TEST_SUITE_P(
    Person, ReadQuestion,
    ::testing::Values(
        ReadAnswer{"Enter", KeyAnswer(Qt::Key_Return, QStringLiteral("\r")), true},
        ReadAnswer{"KeypadEnter", KeyAnswer(Qt::Key_Enter, QStringLiteral("\r")), true},
        ReadAnswer{"ClickOk", ClickButton(QStringLiteral("OK")), true},
        ReadAnswer{"Space", KeyAnswer(Qt::Key_Space, QStringLiteral(" ")), true},
        ReadAnswer{"ClickCancel", ClickButton(QStringLiteral("Cancel")), false},
        ReadAnswer{"Escape", KeyAnswer(Qt::Key_Escape, QStringLiteral("\x1b")), false},
        ReadAnswer{"TabThenSpace",
                   [](QWidget* box) {
                       Key(box, Qt::Key_Tab, QStringLiteral("\t"));
                       Key(box, Qt::Key_Space, QStringLiteral(" "));
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sending, deleting, refusing ------------------------------------------------------------

// Send a local file: the file dialog takes the path typed into it and Enter, the save-path
// dialog a click on OK; the file arrives on the NC.
TEST(PersonAnswers, SendTakesTheFileDialogAndTheSavePathDialog) {
    PersonWindow p;
    const fs::path local = p.nc.tmp / "LOCAL.NC";
    WriteBytes(local, "G0 X1\r\nM30\r\n");
    Answers answers;
    TForm2& form2 = p.nc.w->app->Form2();
    answers.Then([&](QWidget* dialog) { TypeFileName(dialog, local); }).Then([&](QWidget* dialog) {
        ASSERT_EQ(dialog, Widget(form2));
        EXPECT_EQ(form2.Edit1->Text(), "\\LOCAL.NC");
        Click(Widget(*form2.BitBtn1));
    });
    Click(Widget(*p.Form().BitBtn4));
    EXPECT_EQ(answers.Given(), 2);
    EXPECT_EQ(ReadBytes(p.nc.Nc("LOCAL.NC")), "G0 X1\r\nM30\r\n");
    EXPECT_EQ(p.nc.Panel1(), kOk);
    // Cancel in the save-path dialog, by Esc, sends nothing.
    answers.Then([&](QWidget* dialog) { TypeFileName(dialog, local); }).Then([&](QWidget* dialog) {
        auto* edit = Widget<QLineEdit>(*form2.Edit1);
        ASSERT_NE(edit, nullptr);
        Click(edit);
        Key(edit, Qt::Key_End);
        for (int i = 0; i < 20 && !edit->text().isEmpty(); ++i)
            Key(edit, Qt::Key_Backspace, QStringLiteral("\b"));
        TypeKeys(edit, QStringLiteral("OTHER.NC"));
        EXPECT_EQ(edit->text(), QStringLiteral("OTHER.NC"));
        Key(dialog, Qt::Key_Escape, QStringLiteral("\x1b"));
    });
    Click(Widget(*p.Form().BitBtn4));
    EXPECT_EQ(answers.Given(), 4);
    EXPECT_FALSE(fs::exists(p.nc.Nc("OTHER.NC")));
}

// The context menu's delete, by a right click and a click on its item; the question takes
// Enter, or a click on Cancel.
TEST(PersonAnswers, DeleteQuestionTakesEnterAndCancel) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("OLD.NC"), "M30\r\n");
    Click(Widget(*p.Form().BitBtn7));
    const auto deleteByMenu = [&](const std::string& file) {
        Click(p.Viewport(), p.RowAt(file), Qt::RightButton);
        QMenu* menu = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
        Click(menu,
              menu->actionGeometry(ItemAction(menu, p.Form().PopupMenu1, p.Form().N5)).center());
    };
    Answers answers;
    answers.Then(ClickButton(QStringLiteral("Cancel")));
    deleteByMenu("OLD.NC");
    EXPECT_EQ(answers.Given(), 1);
    EXPECT_TRUE(fs::exists(p.nc.Nc("OLD.NC")));
    answers.Then(KeyAnswer(Qt::Key_Return, QStringLiteral("\r")));
    deleteByMenu("OLD.NC");
    EXPECT_EQ(answers.Given(), 2);
    EXPECT_EQ(answers.Texts()[1], QString::fromUtf8(kDeleteFileQuestion));
    EXPECT_FALSE(fs::exists(p.nc.Nc("OLD.NC")));
    EXPECT_EQ(RowNames(p.Form()), std::vector<std::string>{"PART.NC"});
}

// The refusal "下载文件不能为空!!!" (nothing in the memo to send) goes with a click on OK, or
// with Enter.
TEST(PersonAnswers, ErrorBoxTakesAClickAndEnter) {
    PersonWindow p;
    Answers answers;
    answers.Then(ClickButton(QStringLiteral("OK")))
        .Then(KeyAnswer(Qt::Key_Return, QStringLiteral("\r")));
    Click(Widget(*p.Form().BitBtn10));
    Click(Widget(*p.Form().BitBtn10));
    EXPECT_EQ(answers.Given(), 2);
    EXPECT_EQ(answers.Texts()[0], QString::fromUtf8(kEmptyMemoText));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(p.nc.State().gate.Busy());
}

// ---- Closing while a DNC run streams -------------------------------------------------------

// The run's program chosen in the real file dialog: the path typed, Enter.
Answers::Answer ChooseFile(const fs::path& path) {
    return [path](QWidget* dialog) { TypeFileName(dialog, path); };
}

struct DncPerson {
    explicit DncPerson(std::vector<std::string> simArgs) : p(std::move(simArgs), true) {
        WriteBytes(program, std::string(246 * 40, 'G'));
        answers.Then(ChooseFile(program));
        Click(Widget(*p.Form().BitBtn11));
        EXPECT_TRUE(PumpUntil([&] { return p.nc.sim->TraceLines().size() >= 4; }));
        EXPECT_TRUE(p.Form().Dnc().Running());
    }
    PersonWindow p;
    fs::path program = p.nc.tmp / "RUN.NC";
    Answers answers;
};

// Close during a run: "A DNC run is streaming to the NC: stop it and close?"; Enter takes
// its default, No, and the run goes on; a click on Yes stops it and closes.
TEST(PersonAnswers, CloseDuringARunAsksFirst) {
    DncPerson d({"--dnc-pace", "30"});
    TForm1& f = d.p.Form();
    d.answers.Then(KeyAnswer(Qt::Key_Return, QStringLiteral("\r")));
    Click(Widget(*f.BitBtn1));
    EXPECT_EQ(d.answers.Given(), 2);
    EXPECT_EQ(d.answers.Texts()[1], QString::fromUtf8(dnc::kCloseDuringRunText));
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(f.Dnc().Running());

    d.answers.Then(ClickButton(QStringLiteral("Yes")));
    Click(Widget(*f.BitBtn1));
    EXPECT_EQ(d.answers.Given(), 3);
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(f.Dnc().Running());
    int aborts = 0;
    for (const Traced& t : d.p.nc.Requests()) aborts += t.block == kAbortBlock;
    EXPECT_EQ(aborts, 1);
}

// Feed hold: the NC will not take the abort block. After the normal retries the operator is
// asked; Esc and Cancel keep waiting, a click on OK closes the window at once.
TEST(PersonAnswers, CloseAnywayDuringAFeedHold) {
    DncPerson d({"--dnc-hold", "2"});
    TForm1& f = d.p.Form();
    Clock::time_point okAt;
    d.answers.Then(ClickButton(QStringLiteral("Yes")))
        .Then(KeyAnswer(Qt::Key_Escape, QStringLiteral("\x1b")))
        .Then(ClickButton(QStringLiteral("Cancel")))
        .Then([&](QWidget* box) {
            okAt = Clock::now();
            Click(ButtonOf(box, QStringLiteral("OK")));
        });
    Click(Widget(*f.BitBtn1));
    const auto closedAt = Clock::now();
    EXPECT_EQ(d.answers.Given(), 5);
    ASSERT_EQ(d.answers.Texts().size(), 5u);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(d.answers.Texts()[static_cast<std::size_t>(i)],
                  QString::fromUtf8(dnc::kCloseAnywayText));
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(f.Dnc().Running());
    EXPECT_LT(closedAt - okAt, std::chrono::seconds(1));
    EXPECT_FALSE(d.p.nc.State().serial.IsOpen());
}

// ---- What a hurried or careless person does -------------------------------------------------

// Lets the window work for a while, as time passes at the screen.
void PumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A key held down: its press, then the window system's repeats every 30 ms, wherever the
// keyboard is at the time, until it is let go.
class HeldKey {
  public:
    void Press(QWidget* where, Qt::Key key, const QString& text) {
        key_ = key;
        text_ = text;
        // Where the keyboard goes once the question has gone: the window under it.
        QWidget* w = where->window();
        home_ = w->parentWidget() ? w->parentWidget()->window() : w;
        qt_handleKeyEvent(NativeWindow(where), QEvent::KeyPress, key, Qt::NoModifier, text);
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Every other repeat comes unmarked, as the X11 plug-in gives some of them when
            // the press has not arrived yet as it looks at the release.
            QWindow* at = KeyboardWindow();
            const bool marked = repeats % 2 == 0;
            qt_handleKeyEvent(at, QEvent::KeyRelease, key_, Qt::NoModifier, text_, marked);
            qt_handleKeyEvent(at, QEvent::KeyPress, key_, Qt::NoModifier, text_, marked);
            ++repeats;
        });
        timer_.start();
    }
    void Release() {
        timer_.stop();
        qt_handleKeyEvent(KeyboardWindow(), QEvent::KeyRelease, key_, Qt::NoModifier, text_);
    }
    int repeats = 0;

  private:
    QWindow* KeyboardWindow() const {
        if (QWidget* modal = QApplication::activeModalWidget()) return NativeWindow(modal);
        return NativeWindow(home_);
    }
    QTimer timer_;
    QPointer<QWidget> home_;
    Qt::Key key_ = Qt::Key_unknown;
    QString text_;
};

void DeleteByMenu(PersonWindow& p, const std::string& file) {
    Click(p.Viewport(), p.RowAt(file), Qt::RightButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
    Click(menu, menu->actionGeometry(ItemAction(menu, p.Form().PopupMenu1, p.Form().N5)).center());
}

// Enter held down: its first press answers the question; its repeats answer nothing else,
// not the refusal that follows (deleting the NC's system file), which waits for a fresh press.
// Held through a read, they start nothing in the main window.
TEST(PersonHostile, EnterHeldDownOnAQuestion) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("QRXROM.BIN"), "ROM");
    Click(Widget(*p.Form().BitBtn7));
    HeldKey held;
    Answers answers;
    answers.Then([&](QWidget* box) { held.Press(box, Qt::Key_Return, QStringLiteral("\r")); })
        .Then([&](QWidget* box) {
            PumpFor(400);
            EXPECT_GT(held.repeats, 5);
            EXPECT_TRUE(box->isVisible()) << "a held key answered the refusal";
            held.Release();
            PumpFor(50);  // a hand takes longer than that to press it again
            Key(box, Qt::Key_Return, QStringLiteral("\r"));
        });
    DeleteByMenu(p, "QRXROM.BIN");
    EXPECT_EQ(answers.Given(), 2);
    EXPECT_EQ(answers.Texts()[1], QString::fromUtf8(browser::kProtectedFileText));
    EXPECT_TRUE(fs::exists(p.nc.Nc("QRXROM.BIN")));

    // On the read question, held through the read and a while after it.
    answers.Then([&](QWidget* box) { held.Press(box, Qt::Key_Return, QStringLiteral("\r")); });
    held.repeats = 0;
    DoubleClick(p.Viewport(), p.RowAt("PART.NC"));
    PumpFor(400);
    held.Release();
    EXPECT_GT(held.repeats, 5);
    EXPECT_EQ(answers.Given(), 3);
    EXPECT_EQ(p.Reads(), 1);
    EXPECT_EQ(p.Form().Memo1Text(), kPart);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A double-click on OK: the first click answers; the second lands where OK was, on the main
// window once the box has gone, and is taken by nothing there.
TEST(PersonHostile, DoubleClickOnOk) {
    PersonWindow p;
    TForm1& f = p.Form();
    // Whatever lies under OK counts the clicks that reach it.
    struct Counter : QObject {
        int clicks = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            clicks +=
                e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
            return false;
        }
    } counter;
    QPoint okAt;
    bool secondGiven = false;
    Answers answers;
    answers.Then([&](QWidget* box) {
        QAbstractButton* ok = ButtonOf(box, QStringLiteral("OK"));
        okAt = ok->mapToGlobal(ok->rect().center());
        QWidget* window = Widget(f);
        QWidget* under = window->childAt(window->mapFromGlobal(okAt));
        ASSERT_NE(under, nullptr);
        under->installEventFilter(&counter);
        Click(ok);
        // Once the refusal's handler has returned and the window is open to input again.
        f.Defer(
            [&] {
                SecondClick(Widget(f), Widget(f)->mapFromGlobal(okAt));
                secondGiven = true;
            },
            50);
    });
    Click(Widget(*f.BitBtn10));  // the memo is empty: the refusal
    ASSERT_TRUE(PumpUntil([&] { return secondGiven; }, 5000));
    PumpFor(100);
    EXPECT_EQ(answers.Given(), 1);
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A double-click of its own, later, is a double-click again.
    Answers read;
    read.Then(KeyAnswer(Qt::Key_Return, QStringLiteral("\r")));
    DoubleClick(p.Viewport(), p.RowAt("PART.NC"));
    EXPECT_EQ(read.Given(), 1);
    EXPECT_EQ(p.Reads(), 1);
}

// An Esc that cancelled a question, or one pressed while the window was idle, is no stop of
// the read that comes after it.
TEST(PersonHostile, AnEarlierEscapeStopsNoLaterRead) {
    PersonWindow p;
    Answers answers;
    answers.Then(KeyAnswer(Qt::Key_Escape, QStringLiteral("\x1b")))
        .Then(KeyAnswer(Qt::Key_Return, QStringLiteral("\r")));
    DoubleClick(p.Viewport(), p.RowAt("PART.NC"));
    Key(Widget(p.Form()), Qt::Key_Escape, QStringLiteral("\x1b"));
    DoubleClick(p.Viewport(), p.RowAt("PART.NC"));
    EXPECT_EQ(answers.Given(), 2);
    EXPECT_EQ(p.Form().Memo1Text(), kPart);
    int aborts = 0;
    for (const Traced& t : p.nc.Requests()) aborts += t.block == kAbortBlock;
    EXPECT_EQ(aborts, 0);
    EXPECT_EQ(p.nc.Panel1(), kOk);
}

// A read started from the keyboard (the row chosen with the arrow keys, the menu key, the
// menu's "Read NC System File", Enter on the question) stops at Esc, with the abort block.
TEST(PersonHostile, EscapeStopsAReadStartedFromTheKeyboard) {
    PersonWindow p({"--fault", "delay:1", "--fault-delay", "20"});
    WriteBytes(p.nc.Nc("BIG.NC"), std::string(246 * 300, 'r'));
    TForm1& f = p.Form();
    Click(Widget(*f.BitBtn7));
    ASSERT_EQ(RowNames(f).front(), "BIG.NC");
    Click(p.Viewport(), p.RowAt("PART.NC"));
    Key(Widget(f), Qt::Key_Up);
    ASSERT_EQ(p.List()->currentIndex().row(), RowOf(*f.ListView1, "BIG.NC"));
    p.nc.Requests();
    Answers answers;
    answers.Then([&](QWidget* box) {
        Key(box, Qt::Key_Return, QStringLiteral("\r"));
        // Some blocks into the read.
        f.Defer([&] { Key(Widget(f), Qt::Key_Escape, QStringLiteral("\x1b")); }, 400);
    });
    // The menu key, as the window system hands it on: a context menu asked from the keyboard,
    // for the widget with the focus (its own plug-in does that on X11).
    Key(Widget(f), Qt::Key_Menu);
    QAbstractItemView* list = p.List();
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QRect current = list->visualRect(list->currentIndex());
    const QPoint at = list->viewport()->mapTo(list, current.center());
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, list->mapToGlobal(at));
    QCoreApplication::sendEvent(list, &menuKey);
    QMenu* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
    for (int i = 0; i < 3; ++i) Key(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), ItemAction(menu, f.PopupMenu1, f.N4));
    Key(menu, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(PumpUntil([&] { return !p.nc.State().gate.Busy(); }, 20000));
    EXPECT_EQ(answers.Given(), 1);
    const auto requests = p.nc.Requests();
    int aborts = 0;
    for (const Traced& t : requests) aborts += t.block == kAbortBlock;
    EXPECT_EQ(aborts, 1);
    EXPECT_LT(requests.size(), 250u);
    EXPECT_GT(requests.size(), 2u);
    EXPECT_TRUE(f.Visible());
}

// A close of the main window while a question of an operation is open: the question goes as
// its Esc would, nothing is read, sent or deleted, and the window closes.
struct CloseCase {
    const char* name;
    std::function<void(PersonWindow&, Answers&)> ask;  // starts the operation that asks
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseDuringAQuestion : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringAQuestion, EndsTheOperationAndCloses) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("OLD.NC"), "M30\r\n");
    Click(Widget(*p.Form().BitBtn7));
    p.nc.Requests();
    bool refused = false;
    Answers answers;
    GetParam().ask(p, answers);
    answers.Then([&](QWidget*) { refused = !p.Form().Close(); });
    // The operation, asked, then closed under its question.
    EXPECT_TRUE(PumpUntil([&] { return !p.Form().Visible(); }, 10000));
    EXPECT_TRUE(refused) << "the window closed under its own question";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(p.Form().Memo1->Text().empty());
    EXPECT_TRUE(fs::exists(p.nc.Nc("OLD.NC")));
    EXPECT_FALSE(fs::exists(p.nc.Nc("NEW.NC")));
    for (const Traced& t : p.nc.Requests()) EXPECT_NE(t.block, 0) << t.text;
    EXPECT_FALSE(p.nc.State().serial.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Person, CloseDuringAQuestion,
    ::testing::Values(CloseCase{"ReadQuestion",
                                [](PersonWindow& p, Answers&) {
                                    p.Form().Defer(
                                        [&p] { DoubleClick(p.Viewport(), p.RowAt("OLD.NC")); });
                                }},
                      CloseCase{"DeleteQuestion",
                                [](PersonWindow& p, Answers&) {
                                    p.Form().Defer([&p] { DeleteByMenu(p, "OLD.NC"); });
                                }},
                      CloseCase{"ErrorBox",
                                [](PersonWindow& p, Answers&) {
                                    p.Form().Defer([&p] { Click(Widget(*p.Form().BitBtn10)); });
                                }},
                      CloseCase{"FileDialog",
                                [](PersonWindow& p, Answers&) {
                                    p.Form().Defer([&p] { Click(Widget(*p.Form().BitBtn4)); });
                                }},
                      CloseCase{"SavePathDialog",
                                [](PersonWindow& p, Answers& answers) {
                                    const fs::path local = p.nc.tmp / "NEW.NC";
                                    WriteBytes(local, "M30\r\n");
                                    answers.Then(
                                        [local](QWidget* dialog) { TypeFileName(dialog, local); });
                                    p.Form().Defer([&p] { Click(Widget(*p.Form().BitBtn4)); });
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
