#include "app/form2.h"

#include "app/application.h"
#include "app/events.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/local_file.h"
#include "ui/format.h"

namespace ncferry::app {

namespace {

using K = ui::ControlKind;

const ui::Font kFace = ui::SongTi(16);

// In tab order: Edit1, OK, Cancel; the label and the flat button take no focus.
// clang-format off
const ui::ControlRow kForm2Controls[] = {
    // name, kind, {left, top, width, height}, caption, face, colour, glyph
    {"Edit1",        K::Edit,        { 11,  56, 238,  21}},
    {"SpeedButton1", K::SpeedButton, {258,  54,  23,  22}, {},                   {},    ui::kNoColor,   ui::Glyph::LocalSave},
    {"BitBtn1",      K::Button,      { 59, 102,  75,  25}, "OK",                 kFace, ui::kGreenText},
    {"BitBtn2",      K::Button,      {163, 102,  75,  25}, "Cancel",             kFace, ui::kGreenText},
    {"Label2",       K::Label,       {  7,  28, 144,  16}, "NC File Save Path:", kFace, ui::kGreenText},
};
// clang-format on

// The design's 304 by 188 less frame and title bar.
const ui::FormLayout kForm2{
    .name = "Form2",
    .caption = "File Save AS....",
    .bounds = {476, 165, 296, 154},
    .font = ui::FormFont(),
    .dialog = true,
    .controls = kForm2Controls,
};

}  // namespace

TForm2::TForm2(Application& app)
    : ui::Form(app.Kit(), kForm2),
      Label2(&Get<ui::Label>("Label2")),
      Edit1(&Get<ui::Edit>("Edit1")),
      SpeedButton1(&Get<ui::Button>("SpeedButton1")),
      BitBtn1(&Get<ui::Button>("BitBtn1")),
      BitBtn2(&Get<ui::Button>("BitBtn2")),
      app_(app) {
    SpeedButton1->SetToolTip("Save the text locally");
    SaveDialog1.FileName = "DROPGLUE.CNC";
    SaveDialog1.Filter = "*.*|*.*|*.cnc|*.cnc|*.nc|*.nc";

    WireForm2(*this);
    // Esc presses Cancel; the close box ends the dialog with Cancel as well.
    SetCancelButton(BitBtn2);
}

void TForm2::BitBtn1Click() {
    SetModalResult(ui::kModalOk);
}

void TForm2::BitBtn2Click() {
    SetModalResult(ui::kModalCancel);
}

void TForm2::FormPaint() {
    BitBtn2->SetFocus();
}

void TForm2::SpeedButton1Click() {
    AppState& s = app_.State();
    SaveDialog1.FileName = GbkDisplayText(s.directory.SelectedFileName());
    if (app_.Plat().ExecuteSave(this, SaveDialog1)) {
        const std::optional<std::string> bytes = ToGbk(app_.Form1().Memo1Text());
        if (!bytes) {
            app_.Plat().ErrorBox(this, ui::Format("The text holds characters that code page "
                                                  "936 cannot store; %1 was not written.",
                                                  {SaveDialog1.FileName}));
        } else if (WriteLocalFile(SaveDialog1.FileName, *bytes) != LocalWrite::Written) {
            app_.Plat().ErrorBox(this,
                                 ui::Format("Can't write the file %1.", {SaveDialog1.FileName}));
        }
    }
    SetModalResult(kModalLocalSave);
}

}  // namespace ncferry::app
