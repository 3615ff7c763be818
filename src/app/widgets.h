// Controls with the behaviour the window's handlers were written against: a combo box whose
// change event comes from the user only, and a status bar with fixed panels.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <vector>

namespace ncferry::app {

class ComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ComboBox(QWidget* parent);

    // The item the box's text names, or -1 when the text names none (typed text).
    int ItemIndex() const;
    void SetItemIndex(int index) { setCurrentIndex(index); }
    // Setting the text from code runs no change handler.
    void SetText(const QString& text) { setEditText(text); }
    QString Text() const { return currentText(); }

  signals:
    // Every edit by the user and every selection from the list.
    void Change();
};

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    // Panels of the given widths; the last one runs on to the right end.
    StatusBar(QWidget* parent, const std::vector<int>& widths);

    // Sets the text in the panel's normal colour.
    void SetPanelText(int panel, const QString& text);
    // Sets the text in red, as an alarm that wants the operator's eye; the next
    // SetPanelText takes the red away again.
    void SetPanelAlarm(int panel, const QString& text);
    QString PanelText(int panel) const;
    bool PanelAlarmed(int panel) const;
    QColor PanelTextColor(int panel) const;
    void SetPanelToolTip(int panel, const QString& text);
    QString PanelToolTip(int panel) const;
    int PanelCount() const { return static_cast<int>(panels_.size()); }

  signals:
    void PanelChanged(int panel);

  private:
    void SetPanel(int panel, const QString& text, bool alarm);

    std::vector<QLabel*> panels_;
    std::vector<bool> alarmed_;
};

// A list view in icon style. It keeps the title of its one column, which the icon style does
// not show.
class IconListView : public QListWidget {
    Q_OBJECT
  public:
    IconListView(QWidget* parent, const QString& columnTitle);
    QString ColumnTitle() const { return columnTitle_; }

  private:
    QString columnTitle_;
};

}  // namespace ncferry::app
