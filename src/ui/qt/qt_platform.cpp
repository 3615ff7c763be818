#include "ui/qt/qt_platform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStringList>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "ui/form.h"
#include "ui/qt/input_filter.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_text.h"

namespace ncferry::ui::qt {

QString QtNameFilters(const std::string& filter) {
    QStringList out;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        QStringList patterns =
            ToQString(entry.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(ToQString(entry.text),
                                             patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

QWidget* ParentOf(Form* form) {
    return form ? WidgetOf(*form) : nullptr;
}

QString StartPath(const std::string& fileName) {
    // A bare name is proposed in the current folder, as the dialogs always did.
    const QString name = ToQString(fileName);
    return QDir::isAbsolutePath(name) ? name : QDir::current().filePath(name);
}

bool RunFileDialog(QtPlatform& platform, Form* parent, FileDialog& dialog, bool save) {
    QFileDialog box(ParentOf(parent), QString(), StartPath(dialog.FileName),
                    QtNameFilters(dialog.Filter));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (platform.Exec(box) != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.FileName = ToStdString(box.selectedFiles().front());
    return true;
}

}  // namespace

QtPlatform::QtPlatform() {
    qApp->installEventFilter(this);
}

QtPlatform::~QtPlatform() {
    if (qApp) qApp->removeEventFilter(this);
}

int QtPlatform::Exec(QDialog& dialog) {
    Opened(&dialog);
    const int result = dialog.exec();
    Closed(&dialog);
    return result;
}

void QtPlatform::Closed(QWidget* window) {
    const auto it = std::find(open_.begin(), open_.end(), window);
    if (it != open_.end()) open_.erase(it);
}

int QtPlatform::MessageBox(Form* parent, const std::string& text, const std::string& caption,
                           Buttons buttons) {
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    ParentOf(parent));
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    Exec(box);
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return kModalOk;
        case QMessageBox::Yes:
            return kModalYes;
        case QMessageBox::No:
            return kModalNo;
        default:
            return buttons == Buttons::YesNo ? kModalNo : kModalCancel;
    }
}

void QtPlatform::ErrorBox(Form* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString(), ToQString(text), QMessageBox::Ok,
                    ParentOf(parent));
    Exec(box);
}

bool QtPlatform::ExecuteOpen(Form* parent, FileDialog& dialog) {
    return RunFileDialog(*this, parent, dialog, false);
}

bool QtPlatform::ExecuteSave(Form* parent, FileDialog& dialog) {
    return RunFileDialog(*this, parent, dialog, true);
}

bool QtPlatform::InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                            std::string& value) {
    QInputDialog box(ParentOf(parent));
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(ToQString(caption));
    box.setLabelText(ToQString(prompt));
    box.setTextValue(ToQString(value));
    if (Exec(box) != QDialog::Accepted) return false;
    value = ToStdString(box.textValue());
    return true;
}

int QtPlatform::ShowModal(Form& form) {
    // The form's own modal run registers its window here.
    return form.ShowModal();
}

bool QtPlatform::EscapePressed() {
    // The key events reach us only through the event loop. A transfer asks once a block,
    // thousands of times a second: a look at the loop every few milliseconds sees a person's
    // key all the same and leaves the time to the transfer.
    if (!lastLook_.isValid() || lastLook_.elapsed() >= kEscapeLookMs) {
        QCoreApplication::processEvents();
        lastLook_.start();
    }
    const bool pressed = escapeDown_ || escapeSincePoll_;
    escapeSincePoll_ = false;
    return pressed;
}

void QtPlatform::ProcessMessages() {
    QCoreApplication::processEvents();
}

bool QtPlatform::ForOpenDialog(QObject* receiver) const {
    if (open_.empty()) return false;
    for (QWidget* w = InputWidget(receiver); w; w = w->parentWidget()) {
        w = w->window();
        // A popup while one of ours is open is one of its controls' (some have no parent).
        if (w->windowType() == Qt::Popup) return true;
        if (std::find(open_.begin(), open_.end(), w) != open_.end()) return true;
    }
    return false;
}

bool QtPlatform::HeldAnswer(QObject* watched, QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
            break;
        default:
            return false;
    }
    // The window system's repeat comes as a release and a press at the same moment; it does
    // not always say so (the press may not have arrived yet when the release is looked at),
    // but no hand lets go of a key and presses it again within a millisecond.
    bool repeat = key->isAutoRepeat();
    if (event->type() == QEvent::KeyRelease) {
        lastRelease_ = {key->key(), key->timestamp()};
    } else if (lastRelease_.first == key->key() && key->timestamp() >= lastRelease_.second &&
               key->timestamp() - lastRelease_.second <= 1) {
        repeat = true;
    }
    return repeat && ForOpenDialog(watched);
}

bool QtPlatform::SecondClick(QObject* watched, QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto interval = static_cast<unsigned long>(
                QGuiApplication::styleHints()->mouseDoubleClickInterval());
            // A release that never came (it went elsewhere) leaves no click after it eaten.
            if (swallowing_ && mouse->timestamp() - dialogPressTime_ <= 2 * interval) return true;
            swallowing_ = false;
            if (ForOpenDialog(watched)) {
                dialogPressed_ = true;
                dialogPressTime_ = mouse->timestamp();
                dialogPressAt_ = mouse->globalPosition();
                return false;
            }
            if (!dialogPressed_) return false;
            dialogPressed_ = false;
            const QPointF moved = mouse->globalPosition() - dialogPressAt_;
            const bool second = mouse->timestamp() - dialogPressTime_ <= interval &&
                                std::hypot(moved.x(), moved.y()) <=
                                    QGuiApplication::styleHints()->mouseDoubleClickDistance();
            swallowing_ = second;
            return second;
        }
        case QEvent::MouseButtonDblClick:
            return swallowing_;
        case QEvent::MouseButtonRelease:
            if (!swallowing_) return false;
            if (mouse->buttons() == Qt::NoButton) swallowing_ = false;
            return true;
        default:
            return false;
    }
}

bool QtPlatform::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Esc to a dialog of ours (or a popup in it) cancels that, and stops nothing.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                !ForOpenDialog(watched)) {
                escapeDown_ = true;
                escapeSincePoll_ = true;
            }
            if (HeldAnswer(watched, event)) return true;
            break;
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                escapeDown_ = false;
            }
            if (HeldAnswer(watched, event)) return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (SecondClick(watched, event)) return true;
            break;
        case QEvent::ApplicationDeactivate:
            // The release would go to another program.
            escapeDown_ = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ncferry::ui::qt
