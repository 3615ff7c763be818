// The modal pieces on Qt: real message boxes, file dialogs, input boxes and modal loops; the
// Esc key as a stop; keys held and clicks doubled from before a question answer none of it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <string>
#include <utility>
#include <vector>

#include "ui/platform.h"

class QDialog;
class QWidget;

namespace ncferry::ui::qt {

// "Text|*.cnc|Text|*.nc" to Qt's "Text (*.cnc);;Text (*.nc)". A "*.*" pattern means every
// file, as it does on the system the filter texts come from.
QString QtNameFilters(const std::string& filter);

class QtPlatform final : public QObject, public Platform {
    Q_OBJECT
  public:
    QtPlatform();
    ~QtPlatform() override;

    int MessageBox(Form* parent, const std::string& text, const std::string& caption,
                   Buttons buttons) override;
    void ErrorBox(Form* parent, const std::string& text) override;
    bool ExecuteOpen(Form* parent, FileDialog& dialog) override;
    bool ExecuteSave(Form* parent, FileDialog& dialog) override;
    bool InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    int ShowModal(Form& form) override;
    bool EscapePressed() override;
    void ForgetEscape() override { escapeSincePoll_ = false; }
    void ProcessMessages() override;

    // Runs a dialog modally; its input is watched while it is open.
    int Exec(QDialog& dialog);
    // A window shown modally in a loop of its own: watched from its opening to its closing.
    void Opened(QWidget* window) { open_.push_back(window); }
    void Closed(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ForOpenDialog(QObject* receiver) const;
    // A key held down before a question came answers none: the repeats of Enter, Esc and
    // Space that reach an open dialog are not taken, only a fresh press.
    bool HeldAnswer(QObject* watched, QEvent* event);
    // The second click of a double-click whose first click answered a dialog lands on
    // whatever was under it: it is taken by no one.
    bool SecondClick(QObject* watched, QEvent* event);

    static constexpr int kEscapeLookMs = 5;
    std::vector<QWidget*> open_;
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

}  // namespace ncferry::ui::qt
