// The device table editor: the devices' IP addresses in a key/value list.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "devices/gui/editor_rows.h"

namespace ncferry::app {

class Application;

// Two columns, key and value. Keys are fixed; values are edited in place; the user neither
// adds nor deletes rows.
class ValueListEditor : public QTableWidget {
    Q_OBJECT
  public:
    ValueListEditor(QWidget* parent, const QString& keyTitle, const QString& valueTitle);

    std::vector<devices::EditorRow> Rows() const;
    void SetRows(const std::vector<devices::EditorRow>& rows);
    // The value of the row with this key; empty when there is none.
    QString Values(const QString& key) const;
    // Takes in a value still being typed, as leaving the editor would.
    void CommitPendingEdit();
};

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(Application& app);

    ValueListEditor* ValueList1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;

  public slots:
    void FormCreate();
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // Cancel
    void BitBtn3Click();  // Read
    void BitBtn4Click();  // Save

    // Closed by its frame: Cancel as the result, with nothing read or saved.
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Application& app_;
};

}  // namespace ncferry::app
