// A person at the Qt backend's screen: real mouse and key events given to the native windows,
// as the window system gives them (Qt hands them on to the widget under the pointer or with
// the focus, through the backend's input filter), and answers to the modal windows given from
// inside the modal loop that shows them, by a timer.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>

#include "ui/person.h"
#include "ui/qt/qt_toolkit.h"

class QWidget;
class QWindow;

namespace ncferry::ui::qt::testing {

class QtPerson final : public ui::testing::Person {
  public:
    explicit QtPerson(QtToolkit& kit);
    ~QtPerson() override;

    void Click(Control& control) override;
    void ClickAt(Control& control, Point at) override;
    void DoubleClickAt(Control& control, Point at) override;
    void RightClickAt(Control& control, Point at) override;
    void ChooseMenuItem(const std::string& caption) override;
    void Type(Control& control, const std::string& text) override;
    void Key(Control& control, const KeyEvent& key) override;
    void PressKey(const KeyEvent& key) override;
    void ClickValue(ValueList& list, int row) override;
    void ChooseItem(ComboBox& box, int index) override;
    void CloseBox(Form& form) override;
    void Escape() override;
    void Wheel(Control& control, Point at, double steps) override;
    void Drag(Control& control, Point from, Point to) override;

    void Expect(Answer answer) override;
    void ClickButton(const std::string& caption) override;
    void TypeAndEnter(const std::string& text) override;
    void ChooseFile(const std::string& path) override;
    const std::vector<ui::testing::ModalSeen>& Seen() const override { return seen_; }
    bool AllAnswered() const override { return answers_.empty(); }

    bool PumpUntil(const std::function<bool()>& done, int ms = 30000) override;

    // The same for widgets no control stands for (a message box's button, a popup's row).
    static void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held, int afterMs);
    static void ClickWidget(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    static void KeyTo(QWindow* window, const KeyEvent& key);

  private:
    class Watch;
    // The timer's look at the modal window open now.
    void Look();
    void Shown(QWidget* modal);
    void Gone(QWidget* modal);
    static ui::testing::ModalSeen SeenOf(QWidget* modal);
    void Focus(Control& control);

    static constexpr int kPatienceMs = 8000;
    static constexpr int kMenuMs = 200;
    QtToolkit& kit_;
    QTimer timer_;
    QElapsedTimer waiting_;
    std::deque<Answer> answers_;
    std::vector<ui::testing::ModalSeen> seen_;
    QPointer<QWidget> last_;
    // Modal windows shown and not answered yet.
    std::vector<QPointer<QWidget>> unanswered_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace ncferry::ui::qt::testing
