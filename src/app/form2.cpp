/*
 * Runs a modal dialog that ends through done() with one of three results: OK, Cancel or local
 * save. OK and Cancel only close it, leaving Edit1's text as it stands. SpeedButton1 does its
 * whole job before closing: it asks for a local path, converts the text of Form1's Memo1 to GBK
 * and writes it. Form1 is the dialog's parent, so it has to exist before the dialog is
 * constructed.
 */
#include "app/form2.h"

#include <QFile>
#include <QPaintEvent>
#include <QRegion>

#include "app/application.h"
#include "app/events.h"
#include "app/fonts.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/icons.h"
#include "app/local_file.h"

namespace ncferry::app {

TForm2::TForm2(Application& app) : QDialog(&app.Form1()), app_(app) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("File Save AS...."));
    setWindowIcon(AppIcon());
    move(476, 165);
    // The design's 304 by 188 less frame and title bar.
    resize(296, 154);
    setFont(FormFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Label2 = new QLabel(QStringLiteral("NC File Save Path:"), this);
    Label2->setGeometry(7, 28, 144, 16);
    Style(Label2, SongTi(16), kGreenText);
    // Sized to its caption, under the other controls, as the design's labels are.
    Label2->resize(Label2->sizeHint().width(), 16);
    Label2->lower();
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(11, 56, 238, 21);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setGeometry(258, 54, 23, 22);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(LocalSaveGlyph());
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setToolTip(QStringLiteral("Save the text locally"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(59, 102, 75, 25);
    Style(BitBtn1, SongTi(16), kGreenText);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(163, 102, 75, 25);
    Style(BitBtn2, SongTi(16), kGreenText);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    SaveDialog1.FileName = QStringLiteral("DROPGLUE.CNC");
    SaveDialog1.Filter = QStringLiteral("*.*|*.*|*.cnc|*.cnc|*.nc|*.nc");

    // Comes last because the control pointers have no value until the lines above have set them.
    WireForm2(*this);
}

void TForm2::BitBtn1Click() {
    done(kModalOk);
}

void TForm2::BitBtn2Click() {
    done(kModalCancel);
}

// QDialog's own reject() would end with its built-in Rejected code; going through done() here
// gives the same result as BitBtn2.
void TForm2::reject() {
    done(kModalCancel);
}

void TForm2::FormPaint() {
    BitBtn2->setFocus(Qt::OtherFocusReason);
}

void TForm2::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Only a paint of the dialog's own surface counts; a control repainting itself (the edit
    // as the user types) shows through to here as well, and must not take the focus away.
    QRegion own = event->region();
    // Child geometry and the paint region share the dialog's coordinates, so they subtract
    // directly. A repaint of Edit1 alone lies within its 238 by 21 rectangle at (11, 56), leaves
    // nothing over, and the focus stays put.
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible()) own -= w->geometry();
    }
    if (!own.isEmpty()) FormPaint();
}

void TForm2::SpeedButton1Click() {
    AppState& s = app_.State();
    // Replaces the constructor's default name on every click, before the file dialog opens.
    SaveDialog1.FileName = FromGbk(s.directory.SelectedFileName());
    if (app_.Plat().ExecuteSave(this, SaveDialog1)) {
        // Converting before anything is written means that text GBK cannot hold leaves an existing
        // file untouched.
        const std::optional<std::string> bytes = ToGbk(app_.Form1().Memo1Text());
        const std::string path = QFile::encodeName(SaveDialog1.FileName).toStdString();
        if (!bytes) {
            app_.Plat().ErrorBox(this, QStringLiteral("The text holds characters that code page "
                                                      "936 cannot store; %1 was not written.")
                                           .arg(SaveDialog1.FileName));
        } else if (WriteLocalFile(path, *bytes) != LocalWrite::Written) {
            app_.Plat().ErrorBox(
                this, QStringLiteral("Can't write the file %1.").arg(SaveDialog1.FileName));
        }
    }
    // Reached after a cancelled file dialog or an error box too.
    done(kModalLocalSave);
}

}  // namespace ncferry::app
