// List views on a backend: the selection in row order, a person's clicks, double clicks and
// the context menu with its items.
#include <string>
#include <vector>

#include "ui/contract.h"

namespace ncferry::ui::contract {
namespace {

// Tests a list view both from code and through a person's clicks. A small fixture class owns the
// form, fills the list and logs the selection that its handlers see, and the tests compare those
// logs with what the list reports. The context menu test adds a popup menu and follows a right
// click to the item chosen. Rows are numbered from 0, and -1 stands for no row.
const ControlRow kControls[] = {
    {.name = "ListView1", .kind = ControlKind::ListView, .bounds = {8, 8, 380, 200}},
};
const FormLayout kForm{.name = "Form1", .caption = "Files", .bounds = {100, 100, 400, 220},
                     .controls = kControls};

std::vector<ListRow> Rows() {
    return {{{"O0001", "120"}, kFileImage},
            {{"O0002", "64"}, kFileImage},
            {{"PROG", ""}, kDirectoryImage},
            {{"O0003", "8"}, kFileImage}};
}

class Files {
  public:
    explicit Files(Toolkit& kit) : form_(kit, kForm) {
        form_.Show();
        list().SetColumns({{"Name", 200}, {"Size", 80, ListColumn::Fit::Stretch, Align::Right}});
        list().SetRows(Rows());
        // A click logs the whole selection, a double click only the item index. Both handlers
        // capture this, so a Files object has to stay where it was built.
        list().OnClick = [this] { clicks.push_back(list().Selected()); };
        list().OnDblClick = [this] { doubleClicks.push_back(list().ItemIndex()); };
    }
    ListView& list() { return form_.Get<ListView>("ListView1"); }

    std::vector<std::vector<int>> clicks;
    std::vector<int> doubleClicks;

  private:
    // Declared last and so destroyed first: the handlers on its list write to the two vectors
    // above, which must outlive it.
    Form form_;
};

TEST_P(ListContract, SelectionComesInRowOrder) {
    struct Case {
        const char* what;
        std::vector<int> chosen;
        std::vector<int> selected;
    };
    // With four rows the valid indexes are 0 to 3, so 4 and -1 are dropped without disturbing the
    // 1 beside them. Duplicates fold into one.
    const Case cases[] = {
        {"3 then 1", {3, 1}, {1, 3}},
        {"one", {2}, {2}},
        {"twice the same", {0, 0}, {0}},
        {"past the last and before the first", {4, -1, 1}, {1}},
        {"none", {}, {}},
    };
    Files files(Kit());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.list().Select(c.chosen);
        EXPECT_EQ(files.list().Selected(), c.selected);
        // The item index is the topmost selected row, not the one chosen first: {3, 1} gives 1.
        EXPECT_EQ(files.list().ItemIndex(), c.selected.empty() ? -1 : c.selected.front());
    }
    // New rows, no selection left over.
    files.list().Select({1});
    files.list().SetRows(Rows());
    EXPECT_EQ(files.list().Selected(), std::vector<int>{});
}

TEST_P(ListContract, APersonsClicksSelectAndRunTheHandlers) {
    Files files(Kit());
    ListView& list = files.list();
    // Two rows are selected beforehand to show that a plain click replaces a selection instead of
    // adding to it.
    list.Select({0, 3});
    Who().ClickRow(list, 2);
    EXPECT_EQ(files.clicks, (std::vector<std::vector<int>>{{2}}));
    Who().DoubleClickRow(list, 1);
    EXPECT_EQ(files.doubleClicks, std::vector<int>{1});
    EXPECT_EQ(list.Selected(), std::vector<int>{1});
    EXPECT_EQ(list.RowAt(testing::Person::Middle(list.RowRect(3))), 3);

    // The count is taken here rather than written as a number, since the double click above may
    // have logged clicks of its own.
    const std::size_t clicks = files.clicks.size();
    list.SetEnabled(false);
    Who().ClickRow(list, 0);
    Who().DoubleClickRow(list, 0);
    EXPECT_EQ(files.clicks.size(), clicks);
    EXPECT_EQ(files.doubleClicks.size(), 1u);
}

TEST_P(ListContract, ContextMenuOpensAtTheRowAndRunsTheChosenItem) {
    Files files(Kit());
    ListView& list = files.list();
    PopupMenu menu("PopupMenu1");
    std::vector<std::string> ran;
    MenuItem& get = menu.Add("Get");
    get.OnClick = [&] { ran.push_back("Get " + std::to_string(list.ItemIndex())); };
    menu.AddSeparator();
    MenuItem& del = menu.Add("Delete");
    del.OnClick = [&] { ran.push_back("Delete"); };
    list.SetPopupMenu(&menu);

    // Disabled once the menu exists: the menu shows what its items are when it opens.
    del.enabled = false;
    Who().RightClickRow(list, 3);
    Who().ChooseMenuItem("Delete");
    EXPECT_EQ(ran, std::vector<std::string>{});
    // A disabled item runs nothing and does not close the menu, so Esc clears it before the next
    // right click.
    Who().Escape();

    del.enabled = true;
    Who().RightClickRow(list, 1);
    Who().ChooseMenuItem("Get");
    EXPECT_EQ(ran, std::vector<std::string>{"Get 1"});
    Who().RightClickRow(list, 1);
    Who().ChooseMenuItem("Delete");
    EXPECT_EQ(ran, (std::vector<std::string>{"Get 1", "Delete"}));
    // The menu closes with a choice.
    Who().ChooseMenuItem("Delete");
    EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace ncferry::ui::contract
