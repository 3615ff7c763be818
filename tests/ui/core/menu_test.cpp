// A popup menu's choice as the backend reports it: only an enabled item with a handler runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup_menu.h"

namespace ncferry::ui {
namespace {

TEST(UiPopupMenu, AChoiceRunsOnlyAnEnabledItem) {
    PopupMenu menu("PopupMenu1");
    std::vector<std::string> ran;
    menu.Add("Get").OnClick = [&] { ran.push_back("Get"); };
    menu.AddSeparator().OnClick = [&] { ran.push_back("separator"); };
    MenuItem& del = menu.Add("Delete");
    del.OnClick = [&] { ran.push_back("Delete"); };
    del.enabled = false;
    menu.Add("No handler");
    for (const int index : {-1, 0, 1, 2, 3, 4}) menu.PersonChose(index);
    EXPECT_EQ(ran, std::vector<std::string>{"Get"});
    ASSERT_EQ(menu.Items().size(), 4u);
    EXPECT_TRUE(menu.Items()[1]->separator);
}

}  // namespace
}  // namespace ncferry::ui
