/*
 * Carries out the application's modal requests with Qt's own dialogs and watches for Esc through
 * an event filter on the whole application. The filter keeps two flags, one for Esc held down and
 * one for Esc pressed since the last poll. EscapePressed runs the event loop so that waiting key
 * events reach the filter, then reads both. Other handlers can run during that call and during
 * ProcessMessages. The QApplication must exist before a QtPlatform is made.
 */
#include "app/qt_platform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringList>

namespace ncferry::app {

// "All|*.*|NC|*.cnc;*.nc" comes out as "All (*);;NC (*.cnc *.nc)"; a last text without a pattern
// is dropped.
QString QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

QString StartPath(const QString& fileName) {
    // A bare name is proposed in the current folder, as the dialogs always did.
    return QDir::isAbsolutePath(fileName) ? fileName : QDir::current().filePath(fileName);
}

}  // namespace

QtPlatform::QtPlatform() {
    qApp->installEventFilter(this);
}

QtPlatform::~QtPlatform() {
    // qApp is null once the application object is gone, and then there is no filter left to
    // remove.
    if (qApp) qApp->removeEventFilter(this);
}

int QtPlatform::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           Buttons buttons) {
    QMessageBox box(
        QMessageBox::NoIcon, caption, text,
        buttons == Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
        parent);
    return box.exec() == QMessageBox::Ok ? kModalOk : kModalCancel;
}

void QtPlatform::ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtPlatform::ExecuteOpen(QWidget* parent, FileDialog& dialog) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), StartPath(dialog.FileName),
                                                      QtNameFilters(dialog.Filter));
    // Qt returns an empty path on cancel; the proposed name then stays as it was.
    if (path.isEmpty()) return false;
    dialog.FileName = path;
    return true;
}

bool QtPlatform::ExecuteSave(QWidget* parent, FileDialog& dialog) {
    const QString path = QFileDialog::getSaveFileName(parent, QString(), StartPath(dialog.FileName),
                                                      QtNameFilters(dialog.Filter));
    if (path.isEmpty()) return false;
    dialog.FileName = path;
    return true;
}

bool QtPlatform::InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                            QString& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = text;
    return ok;
}

int QtPlatform::ShowModal(QDialog& dialog) {
    return dialog.exec();
}

bool QtPlatform::EscapePressed() {
    // The key events reach us only through the event loop. A transfer asks once a block,
    // thousands of times a second: a look at the loop every few milliseconds sees a person's
    // key all the same and leaves the time to the transfer.
    if (!lastLook_.isValid() || lastLook_.elapsed() >= kEscapeLookMs) {
        QCoreApplication::processEvents();
        // Timed from the end of the processing: with calls at 2, 4 and 6 ms after it, only the one
        // at 6 looks again.
        lastLook_.start();
    }
    // A held Esc answers true on each call until its release is seen; a tap already let go answers
    // true once.
    const bool pressed = escapeDown_ || escapeSincePoll_;
    escapeSincePoll_ = false;
    return pressed;
}

void QtPlatform::ProcessMessages() {
    QCoreApplication::processEvents();
}

bool QtPlatform::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                escapeDown_ = true;
                escapeSincePoll_ = true;
            }
            break;
        case QEvent::KeyRelease:
            // Auto-repeat can send releases while the key is still down; taking them would end the
            // hold early.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                escapeDown_ = false;
            }
            break;
        case QEvent::ApplicationDeactivate:
            // The release would go to another program.
            escapeDown_ = false;
            break;
        default:
            break;
    }
    // The base filter returns false, so the key still goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace ncferry::app
