// The device table editor: the devices' IP addresses in a key/value list.
#pragma once

#include "devices/gui/editor_rows.h"
#include "ui/controls.h"

namespace ncferry::app {

class Application;

class TForm3 : public ui::Form {
  public:
    explicit TForm3(Application& app);

    // Two columns, key and value. Keys are fixed; values are edited in place; the user
    // neither adds nor deletes rows.
    ui::ValueList* ValueList1;
    ui::Button* BitBtn1;
    ui::Button* BitBtn2;
    ui::Button* BitBtn3;
    ui::Button* BitBtn4;

    void FormCreate();
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // Cancel
    void BitBtn3Click();  // Read
    void BitBtn4Click();  // Save

  private:
    std::vector<devices::EditorRow> Rows() const;
    void SetRows(const std::vector<devices::EditorRow>& rows);

    Application& app_;
};

}  // namespace ncferry::app
