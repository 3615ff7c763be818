// A two-column table of keys and values: the keys are fixed, the values edited in place; a
// person neither adds nor deletes rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ncferry::ui {

struct ValueRow {
    std::string key;
    std::string value;
    friend bool operator==(const ValueRow&, const ValueRow&) = default;
};

class ValueListPeer : public ControlPeer {
  public:
    virtual void SetTitles(const std::string& keyTitle, const std::string& valueTitle) = 0;
    virtual void SetRows(const std::vector<ValueRow>& rows) = 0;
    // The rows as shown, values as a person edited them.
    virtual std::vector<ValueRow> Rows() const = 0;
    // Takes in a value still being typed, as leaving the cell would.
    virtual void CommitPendingEdit() = 0;
};

class ValueList final : public Control {
  public:
    ValueList(Form& form, std::string name);

    void SetTitles(const std::string& keyTitle, const std::string& valueTitle);
    std::vector<ValueRow> Rows() const;
    void SetRows(const std::vector<ValueRow>& rows);
    // The value of the row with this key; empty when there is none.
    std::string Values(const std::string& key) const;
    void CommitPendingEdit();

    // Whether a value may stand as a person types it (null: any): a keystroke that would make
    // the value fail is refused as it is typed.
    std::function<bool(const std::string& value)> Accepts;

  private:
    ValueListPeer& peer() const { return static_cast<ValueListPeer&>(Peer()); }
};

}  // namespace ncferry::ui
