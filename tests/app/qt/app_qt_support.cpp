// The window tests on the Qt backend: real widgets on the offscreen platform, the real modal
// pieces, and a person whose clicks and keys go to the native windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <QtTest/QTest>

#include "app/app_support.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/widgets.h"

namespace ncferry::app::testing {

namespace {

// Runs during static initialization, so the environment is registered before RUN_ALL_TESTS needs
// it. GoogleTest takes ownership of the object and deletes it; the variable exists only to make
// the call happen.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new ui::qt::testing::QtEnvironment);

}  // namespace

ui::contract::BackendFactory ProgramBackend() {
    return ui::qt::testing::QtBackend();
}

void AwaitInput(ui::Form& form) {
    if (QWidget* window = ui::qt::WidgetOf(form)) {
        // An expectation, not an assertion: a window that never becomes active is recorded under
        // the form's name and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << form.Name();
    }
}

bool ModalOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

void WatchBar(ui::ProgressBar& bar, std::function<void(std::int64_t value)> changed) {
    auto* widget = qobject_cast<QProgressBar*>(ui::qt::WidgetOf(bar));
    // Ends only this function, so after a failure the caller carries on with no watcher connected.
    ASSERT_NE(widget, nullptr);
    // The connection lasts as long as the bar's widget, so whatever the callback captures must
    // live that long. Setting the value it already has emits nothing.
    QObject::connect(widget, &QProgressBar::valueChanged,
                     [changed = std::move(changed)](int value) { changed(value); });
}

void WatchMemo(ui::Memo& memo, std::function<void()> changed) {
    auto* editor = qobject_cast<QPlainTextEdit*>(ui::qt::WidgetOf(memo));
    ASSERT_NE(editor, nullptr);
    QObject::connect(editor, &QPlainTextEdit::textChanged, std::move(changed));
}

bool OnScreen(const ui::Control& control) {
    QWidget* widget = ui::qt::WidgetOf(control);
    // False too when the control itself is shown but a parent is hidden.
    return widget && widget->isVisible();
}

bool OnScreen(const ui::Form& form) {
    QWidget* widget = ui::qt::WidgetOf(form);
    return widget && widget->isVisible();
}

void DragFrame(ui::Form& form, int width, int height) {
    // Qt holds the size within the widget's minimum and maximum, so the result can differ from the
    // one asked for.
    if (QWidget* widget = ui::qt::WidgetOf(form)) widget->resize(width, height);
    QCoreApplication::processEvents();
}

bool ShowsRed(const ui::StatusBar& bar, int panel) {
    auto* widget = qobject_cast<ui::qt::StatusBar*>(ui::qt::WidgetOf(bar));
    QLabel* label = widget ? widget->Panel(panel) : nullptr;
    if (!label) return false;
    QCoreApplication::processEvents();
    // Plainly red pixels, more than a stray edge has: the panel's text.
    const QImage image = label->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a match: (200, 0, 0) counts, while (255, 100, 100) is too pale.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    }
    return red > 20;
}

bool UndoKept(const ui::Memo& memo) {
    auto* editor = qobject_cast<QPlainTextEdit*>(ui::qt::WidgetOf(memo));
    // Tells whether undo is switched on, not whether there is a step to undo.
    return editor && editor->document()->isUndoRedoEnabled();
}

}  // namespace ncferry::app::testing
