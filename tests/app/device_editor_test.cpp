// The device table editor: its rows, OK, Cancel and closing by the frame.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/form1.h"
#include "app_support.h"
#include "devices/gui/form3.h"

namespace ncferry::app::testing {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Copies the rows into plain pairs, so one comparison covers keys, values, order and count.
Rows RowsOf(const ui::ValueList& list) {
    Rows rows;
    for (const auto& r : list.Rows()) rows.emplace_back(r.key, r.value);
    return rows;
}

// "车间一号" in code page 936.
const std::string kWorkshopGbk = "\xB3\xB5\xBC\xE4\xD2\xBB\xBA\xC5";

class Editor : public ::testing::Test {
  protected:
    void Start(const std::string& image) {
        // The file has to be there before the window starts, because the tests expect its entries
        // in the rows without a further load.
        WriteBytes(w.TableFile(), image);
        w.Start();
    }
    TForm3& Form() { return w.app->Form3(); }
    AppState& State() { return w.app->State(); }
    // Edits a value as the operator does: clicks its cell and types over it.
    void Type(int row, const std::string& text) {
        // The row is the zero-based position in the list, not the entry number: with entries 1, 3
        // and 4 filled, row 1 is entry 3.
        Who().ClickValue(*Form().ValueList1, row);
        Who().Type(*Form().ValueList1, text);
    }
    // Queues act for the next modal showing, then shows the editor and returns its modal result: 1
    // after OK, 2 after Cancel or the frame's close box. The cast holds because the form shown is
    // the editor itself.
    int ShowAnd(std::function<void(TForm3&)> act) {
        w.platform.modalScripts.push_back([act](ui::Form& d) { act(static_cast<TForm3&>(d)); });
        return w.platform.ShowModal(Form());
    }

    Window w;
};

TEST_F(Editor, ShowsARowForEachEntryWithText) {
    // Entry 2 is empty and gets no row, so the keys jump from 1 to 3. The code page 936 bytes of
    // entry 3 must appear as UTF-8.
    Start(TableImage(1, {{1, "192.168.0.1"}, {3, kWorkshopGbk}}));
    EXPECT_EQ(RowsOf(*Form().ValueList1), (Rows{{"1", "192.168.0.1"}, {"3", "车间一号"}}));
    EXPECT_FALSE(Form().BitBtn3->Visible());
    EXPECT_FALSE(Form().BitBtn4->Visible());
}

TEST_F(Editor, OkStoresTheEditInTableAndFileAndKeepsTheRest) {
    const std::string image =
        TableImage(1, {{1, "192.168.0.1"}, {3, "192.168.0.3"}, {4, kWorkshopGbk}}, 5000);
    Start(image);
    // Created after Start(), so that writing the image itself is not counted.
    WriteCounter writes(w.dir.Path());

    EXPECT_EQ(ShowAnd([&](TForm3& f) {
                  Type(1, std::string("10.9.8.7"));
                  f.BitBtn1->Click();
              }),
              1);

    EXPECT_EQ(State().DeviceTable.EntryText(3), "10.9.8.7");
    std::string expected = image;
    expected.replace(3 * 40, 9, std::string("10.9.8.7\0", 9));
    // Entry 0, the other entries and the 960 bytes behind the table are as they were.
    EXPECT_EQ(ReadBytes(w.TableFile()), expected);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 1);
}

TEST_F(Editor, CancelReloadsAndLosesTheEdit) {
    Start(TableImage(1, {{1, "192.168.0.1"}, {3, "192.168.0.3"}}));
    const std::string before = ReadBytes(w.TableFile());
    // Changes the table in memory only. Cancel must therefore reload the table from the file, not
    // merely reset the rows.
    State().DeviceTable.SetEntryText(1, "stale");

    EXPECT_EQ(ShowAnd([&](TForm3& f) {
                  Type(1, std::string("10.9.8.7"));
                  f.BitBtn2->Click();
              }),
              2);
    EXPECT_EQ(RowsOf(*Form().ValueList1), (Rows{{"1", "192.168.0.1"}, {"3", "192.168.0.3"}}));
    EXPECT_EQ(State().DeviceTable.EntryText(1), "192.168.0.1");
    EXPECT_EQ(ReadBytes(w.TableFile()), before);
}

TEST_F(Editor, ClosingByTheFrameKeepsTheEditUnsaved) {
    Start(TableImage(1, {{1, "192.168.0.1"}, {3, "192.168.0.3"}}));
    const std::string before = ReadBytes(w.TableFile());

    EXPECT_EQ(ShowAnd([&](TForm3& f) {
                  Type(1, std::string("10.9.8.7"));
                  // Moves the typed text into the row, as neither button is clicked here. The
                  // result is 2 as for Cancel, yet nothing is reloaded: the row keeps the edit
                  // while table and file keep the old address.
                  f.ValueList1->CommitPendingEdit();
                  Who().CloseBox(f);
              }),
              2);
    EXPECT_EQ(RowsOf(*Form().ValueList1), (Rows{{"1", "192.168.0.1"}, {"3", "10.9.8.7"}}));
    EXPECT_EQ(State().DeviceTable.EntryText(3), "192.168.0.3");
    EXPECT_EQ(ReadBytes(w.TableFile()), before);

    // Esc closes nothing.
    EXPECT_EQ(ShowAnd([&](TForm3& f) {
                  Who().PressKey(Person::Named(ui::Key::Escape));
                  EXPECT_TRUE(f.Visible());
                  Who().CloseBox(f);
              }),
              2);
}

TEST_F(Editor, UnchangedTextsKeepTheirBytes) {
    // A text that is not valid code page 936 is shown as best it can be and left alone.
    const std::string damaged = "10.0.0.\x81";
    const std::string image = TableImage(1, {{1, kWorkshopGbk}, {2, damaged}, {5, "x"}});
    Start(image);
    ShowAnd([&](TForm3& f) {
        // Row 2 is entry 5, the only one edited.
        Type(2, std::string("y"));
        f.BitBtn1->Click();
    });
    std::string expected = image;
    // "x" and "y" are one byte each, so a single byte at 200 may differ. Writing entry 2 back from
    // its displayed form would break this comparison.
    expected[5 * 40] = 'y';
    EXPECT_EQ(ReadBytes(w.TableFile()), expected);
}

TEST_F(Editor, ChineseValuesAreStoredInCodePage936) {
    Start(TableImage(1, {{7, "x"}}));
    ShowAnd([&](TForm3& f) {
        Type(0, std::string("车间一号"));
        f.BitBtn1->Click();
    });
    EXPECT_EQ(State().DeviceTable.EntryText(7), kWorkshopGbk);
    // The four characters take two bytes each in code page 936, so eight bytes and a terminator
    // stand at 7 * 40 = 280.
    EXPECT_EQ(ReadBytes(w.TableFile()).substr(7 * 40, 9), kWorkshopGbk + '\0');
}

TEST_F(Editor, ValuesPast39CharactersAreRefusedOrCut) {
    Start(TableImage(1, {{1, "x"}, {2, "y"}}));
    // An entry is 40 bytes, the last kept for the terminator.
    const std::string full39(39, '9');
    ShowAnd([&](TForm3& f) {
        // The editor takes no more than an entry holds.
        Type(0, (full39 + "12345"));
        f.ValueList1->CommitPendingEdit();
        EXPECT_EQ(f.ValueList1->Rows().at(0).value, full39);
        // A value put there some other way is cut, at a whole character.
        std::vector<ui::ValueRow> rows = f.ValueList1->Rows();
        // SetRows gets round the typing limit. In code page 936 this is 38 + 2 = 40 bytes, one too
        // many, and a cut at 39 would leave half a character, so only the 38 letters may remain.
        rows.at(1).value = std::string(38, 'a') + "车";
        f.ValueList1->SetRows(rows);
        f.BitBtn1->Click();
    });
    EXPECT_EQ(State().DeviceTable.EntryText(1), full39);
    EXPECT_EQ(State().DeviceTable.EntryText(2), std::string(38, 'a'));
    const std::string file = ReadBytes(w.TableFile());
    EXPECT_EQ(file.substr(40, 40), full39 + '\0');
    // Entry 2 starts at 80, so its terminator comes right after the 38 letters, at 118.
    EXPECT_EQ(file[80 + 38], '\0');
}

TEST_F(Editor, WithoutTheFileOkSaysOpenFileErrorButTheTableTakesTheValues) {
    // Starts the window directly instead of through the fixture's Start(), which would write the
    // table file.
    w.Start();
    EXPECT_EQ(Form().ValueList1->Rows().size(), 0u);
    State().DeviceTable.SetEntryText(4, "10.0.0.4");
    Form().BitBtn3->Click();  // Read: the failed load leaves the table, the rows follow it
    ASSERT_EQ(RowsOf(*Form().ValueList1), (Rows{{"4", "10.0.0.4"}}));
    // Drops the boxes shown up to here, so that the one counted below comes from OK.
    w.platform.shown.clear();

    EXPECT_EQ(ShowAnd([&](TForm3& f) {
                  Type(0, std::string("10.0.0.44"));
                  f.BitBtn1->Click();
              }),
              1);
    const auto boxes = w.platform.Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Open File Error"));
    EXPECT_EQ(State().DeviceTable.EntryText(4), "10.0.0.44");
    // The failed save must not create the file either.
    EXPECT_FALSE(fs::exists(w.TableFile()));
}

}  // namespace
}  // namespace ncferry::app::testing
