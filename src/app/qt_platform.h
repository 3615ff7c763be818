// The platform layer on Qt: real message boxes, file dialogs and modal loops.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <utility>
#include <vector>

#include "app/platform.h"

namespace ncferry::app {

// "Text|*.cnc|Text|*.nc" to Qt's "Text (*.cnc);;Text (*.nc)". A "*.*" pattern means every
// file, as it does on the system the filter texts come from.
QString QtNameFilters(const QString& filter);

class QtPlatform final : public QObject, public Platform {
    Q_OBJECT
  public:
    QtPlatform();
    ~QtPlatform() override;

    int MessageBox(QWidget* parent, const QString& text, const QString& caption,
                   Buttons buttons) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
    bool ExecuteOpen(QWidget* parent, FileDialog& dialog) override;
    bool ExecuteSave(QWidget* parent, FileDialog& dialog) override;
    bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                    QString& value) override;
    int ShowModal(QDialog& dialog) override;
    bool EscapePressed() override;
    void ForgetEscape() override { escapeSincePoll_ = false; }
    void ProcessMessages() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Runs one of our dialogs modally; its input is watched while it is open.
    int Exec(QDialog& dialog);
    bool ForOpenDialog(QObject* receiver) const;
    // A key held down before a question came answers none: the repeats of Enter, Esc and
    // Space that reach an open dialog are not taken, only a fresh press.
    bool HeldAnswer(QObject* watched, QEvent* event);
    // The second click of a double-click whose first click answered a dialog lands on
    // whatever was under it: it is taken by no one.
    bool SecondClick(QObject* watched, QEvent* event);

    static constexpr int kEscapeLookMs = 5;
    std::vector<QDialog*> open_;
    bool dialogPressed_ = false;
    unsigned long dialogPressTime_ = 0;
    QPointF dialogPressAt_;
    bool swallowing_ = false;
    std::pair<int, unsigned long> lastRelease_{0, 0};  // the last answer key let go, and when
    QElapsedTimer lastLook_;
    bool escapeDown_ = false;
    // A tap between two polls still counts, so a quick press is never missed.
    bool escapeSincePoll_ = false;
};

}  // namespace ncferry::app
