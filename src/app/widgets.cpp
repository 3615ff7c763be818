#include "app/widgets.h"

#include <QLineEdit>

namespace ncferry::app {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list holds exactly its design items: nothing typed is ever added, and nothing is
    // completed behind the typist's back, so each keystroke's text is the text as typed.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::Change);
    connect(this, qOverload<int>(&QComboBox::activated), this, &ComboBox::Change);
}

int ComboBox::ItemIndex() const {
    const QString text = currentText();
    if (currentIndex() >= 0 && itemText(currentIndex()) == text) return currentIndex();
    return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

StatusBar::StatusBar(QWidget* parent, const std::vector<int>& widths) : QStatusBar(parent) {
    setSizeGripEnabled(true);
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

void StatusBar::SetPanelText(int panel, const QString& text) {
    SetPanel(panel, text, false);
}

void StatusBar::SetPanelAlarm(int panel, const QString& text) {
    SetPanel(panel, text, true);
}

void StatusBar::SetPanel(int panel, const QString& text, bool alarm) {
    if (panel < 0 || panel >= PanelCount()) return;
    const auto i = static_cast<std::size_t>(panel);
    // The palette only when the colour changes: a new palette costs a polish of the label.
    if (alarmed_[i] != alarm) {
        if (alarm) {
            QPalette palette = panels_[i]->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            panels_[i]->setPalette(palette);
        } else {
            // An empty palette gives the label back the one it inherits.
            panels_[i]->setPalette(QPalette());
        }
        alarmed_[i] = alarm;
    }
    panels_[i]->setText(text);
    emit PanelChanged(panel);
}

QString StatusBar::PanelText(int panel) const {
    if (panel < 0 || panel >= PanelCount()) return {};
    return panels_[static_cast<std::size_t>(panel)]->text();
}

bool StatusBar::PanelAlarmed(int panel) const {
    return panel >= 0 && panel < PanelCount() && alarmed_[static_cast<std::size_t>(panel)];
}

QColor StatusBar::PanelTextColor(int panel) const {
    if (panel < 0 || panel >= PanelCount()) return {};
    return panels_[static_cast<std::size_t>(panel)]->palette().color(QPalette::WindowText);
}

void StatusBar::SetPanelToolTip(int panel, const QString& text) {
    if (panel < 0 || panel >= PanelCount()) return;
    panels_[static_cast<std::size_t>(panel)]->setToolTip(text);
}

QString StatusBar::PanelToolTip(int panel) const {
    if (panel < 0 || panel >= PanelCount()) return {};
    return panels_[static_cast<std::size_t>(panel)]->toolTip();
}

IconListView::IconListView(QWidget* parent, const QString& columnTitle)
    : QListWidget(parent), columnTitle_(columnTitle) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
}

}  // namespace ncferry::app
