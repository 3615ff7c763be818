#include "ui/qt/widgets.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

namespace ncferry::ui::qt {

namespace {

// Refuses, as it is typed, a value the table does not accept.
class ValueValidator final : public QValidator {
  public:
    ValueValidator(const ValueListEditor& editor, QObject* parent)
        : QValidator(parent), editor_(editor) {}
    State validate(QString& input, int&) const override {
        return editor_.Accepts(input) ? Acceptable : Invalid;
    }

  private:
    const ValueListEditor& editor_;
};

class ValueDelegate final : public QStyledItemDelegate {
  public:
    explicit ValueDelegate(ValueListEditor& editor)
        : QStyledItemDelegate(&editor), editor_(editor) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setValidator(new ValueValidator(editor_, edit));
        return edit;
    }

  private:
    ValueListEditor& editor_;
};

}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(8);
    connect(this, qOverload<int>(&QComboBox::activated), this, &ComboBox::Change);
    SetEditable(true);
}

void ComboBox::SetEditable(bool editable) {
    if (editable == isEditable()) return;
    setEditable(editable);
    if (editable) WireLineEdit();
}

void ComboBox::WireLineEdit() {
    // The list holds exactly its design items: nothing typed is ever added, and nothing is
    // completed behind the typist's back, so each keystroke's text is the text as typed.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::Change);
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
}

void StatusBar::SetPanels(const std::vector<int>& widths) {
    for (QLabel* panel : panels_) {
        removeWidget(panel);
        delete panel;
    }
    panels_.clear();
    alarmed_.clear();
    for (std::size_t i = 0; i < widths.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Drawn in the text colour whatever the window's background role would make of it
        // (a window on the button colour draws its labels in the button text's colour, which
        // an alarm's red would not reach).
        panel->setForegroundRole(QPalette::WindowText);
        panel->setMinimumWidth(widths[i]);
        if (i + 1 < widths.size()) {
            panel->setFixedWidth(widths[i]);
            addWidget(panel);
        } else {
            addWidget(panel, 1);
        }
        panels_.push_back(panel);
        alarmed_.push_back(false);
    }
}

QLabel* StatusBar::Panel(int panel) const {
    return panel >= 0 && panel < PanelCount() ? panels_[static_cast<std::size_t>(panel)] : nullptr;
}

void StatusBar::SetPanel(int panel, const QString& text, bool alarm) {
    QLabel* label = Panel(panel);
    if (!label) return;
    const auto i = static_cast<std::size_t>(panel);
    // The palette only when the colour changes: a new palette costs a polish of the label.
    if (alarmed_[i] != alarm) {
        if (alarm) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(palette);
        } else {
            label->setPalette(QPalette());
        }
        alarmed_[i] = alarm;
    }
    label->setText(text);
}

void StatusBar::SetPanelToolTip(int panel, const QString& text) {
    if (QLabel* label = Panel(panel)) label->setToolTip(text);
}

IconListView::IconListView(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
}

ValueListEditor::ValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent) {
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);
    horizontalHeader()->setStretchLastSection(false);
    setColumnWidth(0, 150);
    setColumnWidth(1, 205);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(1, new ValueDelegate(*this));
}

void ValueListEditor::SetTitles(const QString& keyTitle, const QString& valueTitle) {
    setHorizontalHeaderLabels({keyTitle, valueTitle});
}

void ValueListEditor::CommitPendingEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

}  // namespace ncferry::ui::qt
