/*
 * Shows the device table as rows of ID and address, lets the user edit the addresses and takes
 * them back. Reading goes through the application state's table into the rows; saving commits the
 * open cell editor, moves the rows into that table and has it stored. OK saves and closes, Cancel
 * reads again and closes. The rows are a copy, so typed values reach the table on a save and not
 * before.
 */
#include "devices/gui/form3.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

#include "app/application.h"
#include "app/events.h"
#include "app/fonts.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/icons.h"

namespace ncferry::app {

namespace {

// Refuses, as it is typed, a value that would not fit an entry of the table.
class EntryValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    // Invalid, unlike Intermediate, makes the line edit drop the keystroke. The limit is in GBK
    // bytes: twenty two-byte characters take 40 bytes and are refused, though within the edit's 39
    // characters.
    State validate(QString& input, int&) const override {
        return devices::FitsEntry(input.toStdString()) ? Acceptable : Invalid;
    }
};

class ValueDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setMaxLength(static_cast<int>(devices::kEntryTextMax));
        // Owned by the edit, so it goes when the cell editor is destroyed.
        edit->setValidator(new EntryValidator(edit));
        return edit;
    }
};

QTableWidgetItem* KeyItem(const QString& key) {
    auto* item = new QTableWidgetItem(key);
    // Without ItemIsEditable the key stays fixed, which matters because saving finds a row's entry
    // by this text.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ValueListEditor::ValueListEditor(QWidget* parent, const QString& keyTitle,
                                 const QString& valueTitle)
    : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({keyTitle, valueTitle});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);
    horizontalHeader()->setStretchLastSection(false);
    setColumnWidth(0, 150);
    setColumnWidth(1, 205);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(1, new ValueDelegate(this));
}

std::vector<devices::EditorRow> ValueListEditor::Rows() const {
    std::vector<devices::EditorRow> rows;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* key = item(r, 0);
        const QTableWidgetItem* value = item(r, 1);
        // A cell without an item is a null pointer and counts as empty text.
        rows.push_back({key ? key->text().toStdString() : std::string(),
                        value ? value->text().toStdString() : std::string()});
    }
    return rows;
}

void ValueListEditor::SetRows(const std::vector<devices::EditorRow>& rows) {
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        // setItem takes ownership and deletes the item it replaces, so nothing is freed here.
        setItem(r, 0, KeyItem(QString::fromStdString(row.key)));
        setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.value)));
    }
}

QString ValueListEditor::Values(const QString& key) const {
    for (int r = 0; r < rowCount(); ++r) {
        if (item(r, 0) && item(r, 0)->text() == key)
            return item(r, 1) ? item(r, 1)->text() : QString();
    }
    return {};
}

void ValueListEditor::CommitPendingEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    // indexWidget also returns the open cell editor; its text is not in the item until commitData
    // has run the delegate.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TForm3::TForm3(Application& app) : QDialog(&app.Form1()), app_(app) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Form3"));
    setWindowIcon(AppIcon());
    move(199, 114);
    // The design's 483 by 538 less frame and title bar.
    resize(475, 504);
    setFont(FormFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    ValueList1 =
        new ValueListEditor(this, QStringLiteral("NCDeviceID"), QStringLiteral("NCDeviceIPAddr"));
    ValueList1->setGeometry(53, 34, 361, 435);
    const auto button = [this](const QString& text, int left, int top) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(left, top, 75, 25);
        // Push buttons in a dialog are auto-default otherwise, and Enter could press one.
        b->setAutoDefault(false);
        Style(b, FormFont(), kBlueText);
        return b;
    };
    BitBtn1 = button(QStringLiteral("OK"), 130, 475);
    BitBtn2 = button(QStringLiteral("Cancel"), 226, 475);
    BitBtn3 = button(QStringLiteral("Read"), 316, 475);
    BitBtn4 = button(QStringLiteral("Save"), 395, 476);
    // Hidden, yet their slots do the work behind OK, Cancel and FormCreate.
    BitBtn3->setVisible(false);
    BitBtn4->setVisible(false);
    setTabOrder(ValueList1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    WireForm3(*this);
}

void TForm3::FormCreate() {
    BitBtn3Click();
}

void TForm3::BitBtn3Click() {
    AppState& s = app_.State();
    if (!s.LoadTable()) {
        app_.Plat().MessageBox(this, FromUtf8(devices::kLoadErrorText),
                               FromUtf8(devices::kLoadErrorCaption), Platform::Buttons::OkCancel);
    }
    // Starts from the present rows, so known keys keep their place. This runs after a failed load
    // too, with whatever the table then holds.
    std::vector<devices::EditorRow> rows = ValueList1->Rows();
    devices::RowsFollowTable(s.DeviceTable, rows);
    ValueList1->SetRows(rows);
}

void TForm3::BitBtn4Click() {
    AppState& s = app_.State();
    // Has to come before Rows, which reads the items and would miss text still being typed.
    ValueList1->CommitPendingEdit();
    devices::TableFollowsRows(ValueList1->Rows(), s.DeviceTable);
    if (!s.SaveTable()) {
        app_.Plat().ShowMessage(this, FromUtf8(devices::kSaveErrorText));
    }
}

void TForm3::BitBtn1Click() {
    BitBtn4Click();
    done(kModalOk);
}

void TForm3::BitBtn2Click() {
    // Reading again replaces typed values with the table's, so they do not linger in the list.
    BitBtn3Click();
    done(kModalCancel);
}

void TForm3::reject() {
    done(kModalCancel);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // The editor has no cancel button of the keyboard: Esc closes nothing here.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject on Esc; accepting the key also keeps it from
        // passing to the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ncferry::app
