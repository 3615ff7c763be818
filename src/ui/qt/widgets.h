// Qt widgets with the behaviour the window's handlers were written against: a combo box whose
// change event comes from the user only, a status bar with fixed panels that may show red, a
// list view in icon style, and a key/value table whose keys are fixed.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace ncferry::ui::qt {

class ComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ComboBox(QWidget* parent);

    // Editable or a fixed list; an editable box's text edits report as the user types.
    void SetEditable(bool editable);

  signals:
    // Every edit by the user and every selection from the list.
    void Change();

  private:
    void WireLineEdit();
};

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent);

    // Panels of the given widths; the last one runs on to the right end.
    void SetPanels(const std::vector<int>& widths);
    // The text in the panel's normal colour, or in red as an alarm that wants the operator's
    // eye; the next plain text takes the red away again.
    void SetPanel(int panel, const QString& text, bool alarm);
    void SetPanelToolTip(int panel, const QString& text);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QLabel* Panel(int panel) const;

  private:
    std::vector<QLabel*> panels_;
    std::vector<bool> alarmed_;
};

// A list view in icon style: images with their texts under them, in rows.
class IconListView : public QListWidget {
    Q_OBJECT
  public:
    explicit IconListView(QWidget* parent);
};

// Two columns, key and value. Keys are fixed; values are edited in place; the user neither
// adds nor deletes rows.
class ValueListEditor : public QTableWidget {
    Q_OBJECT
  public:
    explicit ValueListEditor(QWidget* parent);

    void SetTitles(const QString& keyTitle, const QString& valueTitle);
    // Refuses, as it is typed, a value this does not accept (null: every value).
    void SetAccepts(std::function<bool(const QString&)> accepts) { accepts_ = std::move(accepts); }
    bool Accepts(const QString& value) const { return !accepts_ || accepts_(value); }
    // Takes in a value still being typed, as leaving the editor would.
    void CommitPendingEdit();

  private:
    std::function<bool(const QString&)> accepts_;
};

}  // namespace ncferry::ui::qt
