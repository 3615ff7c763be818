// The restart of a broken-off DNC run asks for two things at once: the line to restart from
// (proposed: the one the NC got to) and, when the program's own plunge feed will not do, the
// feed of the plunge to the cut (empty: the program's own).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ncferry::dnc {

class RestartDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RestartDialog(QWidget* parent);

    QLabel* Label1;    // what happened, and the question
    QLineEdit* Edit1;  // the line
    QLabel* Label2;
    QLineEdit* Edit2;      // the plunge feed
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel
};

}  // namespace ncferry::dnc
