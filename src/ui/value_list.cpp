#include "ui/value_list.h"

namespace ncferry::ui {

ValueList::ValueList(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::ValueList) {}

void ValueList::SetTitles(const std::string& keyTitle, const std::string& valueTitle) {
    if (HasPeer()) peer().SetTitles(keyTitle, valueTitle);
}

std::vector<ValueRow> ValueList::Rows() const {
    return HasPeer() ? peer().Rows() : std::vector<ValueRow>{};
}

void ValueList::SetRows(const std::vector<ValueRow>& rows) {
    if (HasPeer()) peer().SetRows(rows);
}

std::string ValueList::Values(const std::string& key) const {
    for (const ValueRow& row : Rows()) {
        if (row.key == key) return row.value;
    }
    return {};
}

void ValueList::CommitPendingEdit() {
    if (HasPeer()) peer().CommitPendingEdit();
}

}  // namespace ncferry::ui
