#include "devices/gui/form3.h"

#include "app/application.h"
#include "app/events.h"
#include "app/form1.h"

namespace ncferry::app {

namespace {

using K = ui::ControlKind;

const ui::Font kFace = ui::FormFont();

// The Read and Save buttons are hidden: OK saves, Cancel reads.
// clang-format off
const ui::ControlRow kForm3Controls[] = {
    // name, kind, {left, top, width, height}, caption, face, colour, glyph, tab stop, shown
    {"ValueList1", K::ValueList, { 53,  34, 361, 435}},
    {"BitBtn1",    K::Button,    {130, 475,  75,  25}, "OK",     kFace, ui::kBlueText},
    {"BitBtn2",    K::Button,    {226, 475,  75,  25}, "Cancel", kFace, ui::kBlueText},
    {"BitBtn3",    K::Button,    {316, 475,  75,  25}, "Read",   kFace, ui::kBlueText, ui::Glyph::None, true, false},
    {"BitBtn4",    K::Button,    {395, 476,  75,  25}, "Save",   kFace, ui::kBlueText, ui::Glyph::None, true, false},
};
// clang-format on

// The design's 483 by 538 less frame and title bar.
const ui::FormLayout kForm3{
    .name = "Form3",
    .caption = "Form3",
    .bounds = {199, 114, 475, 504},
    .font = ui::FormFont(),
    .dialog = true,
    .controls = kForm3Controls,
};

}  // namespace

TForm3::TForm3(Application& app)
    : ui::Form(app.Kit(), kForm3),
      ValueList1(&Get<ui::ValueList>("ValueList1")),
      BitBtn1(&Get<ui::Button>("BitBtn1")),
      BitBtn2(&Get<ui::Button>("BitBtn2")),
      BitBtn3(&Get<ui::Button>("BitBtn3")),
      BitBtn4(&Get<ui::Button>("BitBtn4")),
      app_(app) {
    ValueList1->SetTitles("NCDeviceID", "NCDeviceIPAddr");
    // A value is refused as it is typed when an entry of the table could not hold it.
    ValueList1->Accepts = devices::FitsEntry;

    WireForm3(*this);
    // The editor has no cancel button of the keyboard: Esc closes nothing here. Its close box
    // ends it with Cancel, nothing read or saved.
    OnKeyDown = [](const ui::KeyEvent& key, bool& handled) {
        if (key.key == ui::Key::Escape) handled = true;
    };
}

std::vector<devices::EditorRow> TForm3::Rows() const {
    std::vector<devices::EditorRow> rows;
    for (const ui::ValueRow& r : ValueList1->Rows()) rows.push_back({r.key, r.value});
    return rows;
}

void TForm3::SetRows(const std::vector<devices::EditorRow>& rows) {
    std::vector<ui::ValueRow> shown;
    for (const devices::EditorRow& r : rows) shown.push_back({r.key, r.value});
    ValueList1->SetRows(shown);
}

void TForm3::FormCreate() {
    BitBtn3Click();
}

void TForm3::BitBtn3Click() {
    AppState& s = app_.State();
    if (!s.LoadTable()) {
        app_.Plat().MessageBox(this, std::string(devices::kLoadErrorText),
                               std::string(devices::kLoadErrorCaption),
                               ui::Platform::Buttons::OkCancel);
    }
    std::vector<devices::EditorRow> rows = Rows();
    devices::RowsFollowTable(s.DeviceTable, rows);
    SetRows(rows);
}

void TForm3::BitBtn4Click() {
    AppState& s = app_.State();
    ValueList1->CommitPendingEdit();
    devices::TableFollowsRows(Rows(), s.DeviceTable);
    if (!s.SaveTable()) {
        app_.Plat().ShowMessage(this, std::string(devices::kSaveErrorText));
    }
}

void TForm3::BitBtn1Click() {
    BitBtn4Click();
    SetModalResult(ui::kModalOk);
}

void TForm3::BitBtn2Click() {
    BitBtn3Click();
    SetModalResult(ui::kModalCancel);
}

}  // namespace ncferry::app
