// The main window's ties to the toolpath preview: Ctrl+P and a double-click in Memo1's left
// margin open it; it draws Memo1's program (again a moment after the text changes) or, while a
// DNC run streams, the run's program with the part sent in its own colour; a click on a move
// selects its line in Memo1, and the caret's line shows highlighted in the drawing.
#include <QFile>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <string>

#include "app/form1.h"
#include "dnc/gui/dnc_worker.h"
#include "gcode/gui/preview_window.h"

namespace ncferry::app {

namespace {

// A program larger than this is not read into the preview from a DNC run's file.
constexpr qint64 kMaxPreviewBytes = qint64{1} << 30;

// Opens the preview on a double-click left of Memo1's text.
class MarginClicks : public QObject {
  public:
    MarginClicks(QPlainTextEdit* memo, std::function<void()> open)
        : QObject(memo), memo_(memo), open_(std::move(open)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const double margin = memo_->document()->documentMargin() + memo_->contentsMargins().left();
            if (mouse->position().x() <= margin + 2) {
                open_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPlainTextEdit* memo_;
    std::function<void()> open_;
};

}  // namespace

void TForm1::WirePreview() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(shortcut, &QShortcut::activated, this, &TForm1::OpenPreview);
    Memo1->viewport()->installEventFilter(new MarginClicks(Memo1, [this] { OpenPreview(); }));
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(300);
    connect(previewTimer_, &QTimer::timeout, this, &TForm1::RefreshPreview);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (preview_ && preview_->isVisible() && !previewOfDnc_) previewTimer_->start();
    });
    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (preview_ && !previewOfDnc_) preview_->Canvas->SetSelectedLine(Memo1->textCursor().blockNumber() + 1);
    });
}

void TForm1::OpenPreview() {
    if (!preview_) {
        preview_ = std::make_unique<gcode::PreviewWindow>();
        connect(preview_->Canvas, &gcode::ToolpathView::moveClicked, this, [this](std::int64_t line) {
            if (previewOfDnc_) return;
            const QTextBlock block = Memo1->document()->findBlockByNumber(static_cast<int>(line - 1));
            if (!block.isValid()) return;
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            Memo1->setTextCursor(cursor);
            Memo1->ensureCursorVisible();
        });
    }
    // A DNC run that has ended gives the drawing back to Memo1.
    if (previewOfDnc_ && !(dncWorker_ && dncWorker_->Running())) previewOfDnc_ = false;
    if (!previewOfDnc_) RefreshPreview();
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

void TForm1::RefreshPreview() {
    if (!preview_ || previewOfDnc_) return;
    const QByteArray text = Memo1->toPlainText().toUtf8();
    preview_->ShowProgram(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), QString());
    preview_->Canvas->SetSentLine(0);
    preview_->Canvas->SetSelectedLine(Memo1->textCursor().blockNumber() + 1);
}

void TForm1::DncPreviewProgram(const std::string& path) {
    if (!preview_ || !preview_->isVisible()) return;
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPreviewBytes) return;
    const QByteArray program = file.readAll();
    previewOfDnc_ = true;
    previewTimer_->stop();
    preview_->ShowProgram(std::string_view(program.constData(), static_cast<std::size_t>(program.size())),
                          QFile::decodeName(path.c_str()));
    preview_->Canvas->SetSelectedLine(0);
    preview_->Canvas->SetSentLine(0);
}

void TForm1::DncLineReached(std::int64_t line) {
    // The line the NC got to was not taken whole yet: what is drawn as sent ends before it.
    if (preview_ && previewOfDnc_) preview_->Canvas->SetSentLine(line - 1);
}

}  // namespace ncferry::app
