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
        panel->setMinimumWidth(widths[i]);
        if (i + 1 < widths.size()) {
            panel->setFixedWidth(widths[i]);
            addWidget(panel);
        } else {
            addWidget(panel, 1);
        }
        panels_.push_back(panel);
    }
}

void StatusBar::SetPanelText(int panel, const QString& text) {
    if (panel < 0 || panel >= PanelCount()) return;
    panels_[static_cast<std::size_t>(panel)]->setText(text);
    emit PanelChanged(panel);
}

QString StatusBar::PanelText(int panel) const {
    if (panel < 0 || panel >= PanelCount()) return {};
    return panels_[static_cast<std::size_t>(panel)]->text();
}

IconListView::IconListView(QWidget* parent, const QString& columnTitle)
    : QListWidget(parent), columnTitle_(columnTitle) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
}

}  // namespace ncferry::app
