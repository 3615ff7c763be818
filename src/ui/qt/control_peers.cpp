// The peers of the simple controls: buttons, radio buttons, labels, edits, combo boxes, the
// progress bar, the status bar and the key/value table.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "ui/qt/icons.h"
#include "ui/qt/peers.h"
#include "ui/qt/widgets.h"
#include "ui/status_bar.h"
#include "ui/value_list.h"

namespace ncferry::ui::qt {

WidgetPeer::~WidgetPeer() {
    delete widget_.data();
}

namespace {

// A push button takes Enter while it has the focus, as the design's buttons do; the form's
// default button takes it otherwise (the form sees the key first).
class PushButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

class ButtonPeerQt final : public ControlPeerOf<ButtonPeer> {
  public:
    ButtonPeerQt(Button& button, QAbstractButton* widget)
        : ControlPeerOf(button, widget), button_(widget) {
        QObject::connect(widget, &QAbstractButton::clicked, [&button] { button.PersonClicked(); });
    }
    void SetCaption(const std::string& caption) override { button_->setText(ToQString(caption)); }
    void SetGlyph(Glyph glyph) override { button_->setIcon(GlyphIcon(glyph)); }
    void SetDefault(bool isDefault) override {
        if (auto* push = qobject_cast<QPushButton*>(button_)) push->setDefault(isDefault);
    }

  private:
    QAbstractButton* button_;
};

class RadioPeerQt final : public ControlPeerOf<RadioButtonPeer> {
  public:
    RadioPeerQt(RadioButton& radio, QRadioButton* widget)
        : ControlPeerOf(radio, widget), radio_(widget) {
        // A person's click only: checking from code is the layer's, which runs the handler.
        QObject::connect(widget, &QAbstractButton::clicked, [&radio] { radio.PersonClicked(); });
    }
    void SetCaption(const std::string& caption) override { radio_->setText(ToQString(caption)); }
    void SetChecked(bool checked) override {
        if (radio_->isChecked() == checked) return;
        // Qt keeps the checked button of a group checked; the layer unchecks it itself.
        const bool exclusive = radio_->autoExclusive();
        if (!checked) radio_->setAutoExclusive(false);
        radio_->setChecked(checked);
        radio_->setAutoExclusive(exclusive);
    }

  private:
    QRadioButton* radio_;
};

class LabelPeerQt final : public ControlPeerOf<LabelPeer> {
  public:
    LabelPeerQt(Label& label, QWidget* widget) : ControlPeerOf(label, widget) {
        // Labels are drawn on the form itself, under every other control.
        widget->lower();
    }
    void SetCaption(const std::string& caption) override {
        if (auto* label = qobject_cast<QLabel*>(w())) {
            label->setText(ToQString(caption));
        } else if (auto* box = qobject_cast<QGroupBox*>(w())) {
            box->setTitle(ToQString(caption));
        }
    }
};

class EditPeerQt final : public ControlPeerOf<EditPeer> {
  public:
    EditPeerQt(Edit& edit, QLineEdit* widget) : ControlPeerOf(edit, widget), edit_(widget) {
        QObject::connect(widget, &QLineEdit::textEdited, [&edit] { edit.PersonChanged(); });
    }
    std::string Text() const override { return ToStdString(edit_->text()); }
    void SetText(const std::string& text) override { edit_->setText(ToQString(text)); }
    void SetReadOnly(bool readOnly) override { edit_->setReadOnly(readOnly); }
    void SetPlaceholder(const std::string& text) override {
        edit_->setPlaceholderText(ToQString(text));
    }
    void SelectAll() override { edit_->selectAll(); }

  private:
    QLineEdit* edit_;
};

class ComboPeerQt final : public ControlPeerOf<ComboBoxPeer> {
  public:
    ComboPeerQt(ui::ComboBox& box, qt::ComboBox* widget)
        : ControlPeerOf(box, widget), box_(widget) {
        QObject::connect(widget, &qt::ComboBox::Change, [&box] { box.PersonChanged(); });
    }
    void SetItems(const std::vector<std::string>& items) override {
        QStringList list;
        list.reserve(static_cast<qsizetype>(items.size()));
        for (const std::string& item : items) list << ToQString(item);
        box_->clear();
        box_->addItems(list);
    }
    std::string Text() const override { return ToStdString(box_->currentText()); }
    void SetText(const std::string& text) override {
        if (box_->isEditable()) {
            box_->setEditText(ToQString(text));
        } else {
            box_->setCurrentIndex(
                box_->findText(ToQString(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    }
    void SetItemIndex(int index) override { box_->setCurrentIndex(index); }
    void SetEditable(bool editable) override { box_->SetEditable(editable); }

  private:
    qt::ComboBox* box_;
};

class ProgressPeerQt final : public ControlPeerOf<ProgressBarPeer> {
  public:
    ProgressPeerQt(ProgressBar& bar, QProgressBar* widget)
        : ControlPeerOf(bar, widget), bar_(widget) {
        bar_->setTextVisible(false);
        SetRange(0, 100);
    }
    void SetRange(std::int64_t minimum, std::int64_t maximum) override {
        minimum_ = minimum;
        span_ = maximum > minimum
                    ? static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum)
                    : 0;
        // An empty range would make Qt's bar a busy indicator: it shows as an empty bar.
        top_ = span_ == 0 ? 1 : static_cast<int>(std::min<std::uint64_t>(span_, kTop));
        Show([&] { bar_->setRange(0, top_); });
        SetPosition(position_);
    }
    void SetPosition(std::int64_t position) override {
        position_ = position;
        std::uint64_t from = 0;
        if (position > minimum_) {
            from = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(minimum_);
        }
        int value = 0;
        if (span_ != 0) {
            from = std::min(from, span_);
            value = span_ <= kTop
                        ? static_cast<int>(from)
                        : static_cast<int>(static_cast<unsigned __int128>(from) * kTop / span_);
        }
        Show([&] { bar_->setValue(value); });
    }

  private:
    // Qt's bar paints at once on a visible step; the bar here is painted from the loop, or
    // when its caller asks (a transfer paces its paints itself).
    template <typename F>
    void Show(F&& change) {
        const bool updates = bar_->updatesEnabled();
        bar_->setUpdatesEnabled(false);
        change();
        bar_->setUpdatesEnabled(updates);
    }

    static constexpr std::uint64_t kTop = INT_MAX;
    QProgressBar* bar_;
    std::int64_t minimum_ = 0;
    std::uint64_t span_ = 0;
    int top_ = 1;
    std::int64_t position_ = 0;
};

class StatusBarPeerQt final : public ControlPeerOf<StatusBarPeer> {
  public:
    StatusBarPeerQt(ui::StatusBar& bar, qt::StatusBar* widget)
        : ControlPeerOf(bar, widget), bar_(widget) {}
    void SetPanels(const std::vector<int>& widths) override { bar_->SetPanels(widths); }
    void SetPanel(int panel, const std::string& text, bool alarm) override {
        bar_->SetPanel(panel, ToQString(text), alarm);
    }
    void SetPanelToolTip(int panel, const std::string& text) override {
        bar_->SetPanelToolTip(panel, ToQString(text));
    }

  private:
    qt::StatusBar* bar_;
};

QTableWidgetItem* KeyItem(const QString& key) {
    auto* item = new QTableWidgetItem(key);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

class ValueListPeerQt final : public ControlPeerOf<ValueListPeer> {
  public:
    ValueListPeerQt(ValueList& list, ValueListEditor* widget)
        : ControlPeerOf(list, widget), table_(widget) {
        table_->SetAccepts([&list](const QString& value) {
            return !list.Accepts || list.Accepts(ToStdString(value));
        });
    }
    void SetTitles(const std::string& keyTitle, const std::string& valueTitle) override {
        table_->SetTitles(ToQString(keyTitle), ToQString(valueTitle));
    }
    void SetRows(const std::vector<ValueRow>& rows) override {
        table_->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < table_->rowCount(); ++r) {
            const ValueRow& row = rows[static_cast<std::size_t>(r)];
            table_->setItem(r, 0, KeyItem(ToQString(row.key)));
            table_->setItem(r, 1, new QTableWidgetItem(ToQString(row.value)));
        }
    }
    std::vector<ValueRow> Rows() const override {
        std::vector<ValueRow> rows;
        rows.reserve(static_cast<std::size_t>(table_->rowCount()));
        for (int r = 0; r < table_->rowCount(); ++r) {
            const QTableWidgetItem* key = table_->item(r, 0);
            const QTableWidgetItem* value = table_->item(r, 1);
            rows.push_back({key ? ToStdString(key->text()) : std::string(),
                            value ? ToStdString(value->text()) : std::string()});
        }
        return rows;
    }
    void CommitPendingEdit() override { table_->CommitPendingEdit(); }

  private:
    ValueListEditor* table_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeButtonPeer(Control& control) {
    auto& button = static_cast<Button&>(control);
    QWidget* parent = ParentFor(control);
    if (control.Kind() == ControlKind::SpeedButton) {
        // A flat button beside an edit: it never takes the keyboard from the edit.
        auto* tool = new QToolButton(parent);
        tool->setAutoRaise(true);
        tool->setFocusPolicy(Qt::NoFocus);
        return std::make_unique<ButtonPeerQt>(button, tool);
    }
    auto* push = new PushButton(parent);
    // Enter clicks the form's default button, never the one that merely has the focus.
    push->setAutoDefault(false);
    return std::make_unique<ButtonPeerQt>(button, push);
}

std::unique_ptr<ControlPeer> MakeRadioPeer(Control& control) {
    return MakePeer<RadioPeerQt, RadioButton, QRadioButton>(control);
}

std::unique_ptr<ControlPeer> MakeLabelPeer(Control& control) {
    QWidget* widget = nullptr;
    if (control.Kind() == ControlKind::GroupBox) {
        widget = new QGroupBox(ParentFor(control));
    } else {
        auto* label = new QLabel(ParentFor(control));
        label->setWordWrap(false);
        widget = label;
    }
    return std::make_unique<LabelPeerQt>(static_cast<Label&>(control), widget);
}

std::unique_ptr<ControlPeer> MakeEditPeer(Control& control) {
    return MakePeer<EditPeerQt, Edit, QLineEdit>(control);
}

std::unique_ptr<ControlPeer> MakeComboPeer(Control& control) {
    return MakePeer<ComboPeerQt, ui::ComboBox, qt::ComboBox>(control);
}

std::unique_ptr<ControlPeer> MakeProgressPeer(Control& control) {
    return MakePeer<ProgressPeerQt, ProgressBar, QProgressBar>(control);
}

std::unique_ptr<ControlPeer> MakeStatusBarPeer(Control& control) {
    return MakePeer<StatusBarPeerQt, ui::StatusBar, qt::StatusBar>(control);
}

std::unique_ptr<ControlPeer> MakeValueListPeer(Control& control) {
    return MakePeer<ValueListPeerQt, ValueList, ValueListEditor>(control);
}

}  // namespace ncferry::ui::qt
