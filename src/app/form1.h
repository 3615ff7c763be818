// The main window. Its controls carry the names the handlers have always used; the handlers
// are thin: they read the controls, call the logic and show the outcome.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/input_guard.h"
#include "app/operation_ticket.h"
#include "app/platform.h"
#include "app/udp_test_client.h"
#include "app/widgets.h"
#include "protocol/result_code.h"

class QTimer;

namespace ncferry::gcode {
class PreviewWindow;
}

namespace ncferry::dnc {
class DncWorker;
struct DncJob;
struct DncRunEnd;
}

namespace ncferry::app {

class Application;
class AppState;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(Application& app);
    ~TForm1() override;

    // Controls, in tab order.
    ComboBox* CB1;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    ComboBox* CB2;
    QPushButton* BitBtn4;
    QProgressBar* ProgressBar1;
    QTreeWidget* ListView1;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    ComboBox* CB3;
    QGroupBox* GroupBox1;
    QPushButton* BitBtn10;
    QPushButton* Button2;
    QPushButton* Button3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn2;
    IconListView* ListView2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    ComboBox* CB4;
    QPushButton* BitBtn9;
    QRadioButton* RB1;
    QRadioButton* RB2;
    QPushButton* BitBtn11;
    QPushButton* BitBtn12;
    // Without a tab stop.
    StatusBar* StatusBar1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    // Components.
    FileDialog OpenDialog1;
    QList<QIcon> ImageList1;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* NC1;
    QAction* N7;
    UdpTestClient IdUDPClient1;

    Application& App() { return app_; }
    AppState& State();
    Platform& Plat();

    // Shows a result code in status panel 1.
    void ReportResult(protocol::ResultCode code);
    // Adds a line to Memo1; safe from any thread, the line is added on the window's thread.
    void AddMemoLine(const QString& line);
    // Memo1's text as the file it stands for holds it: lines separated by CR LF.
    QString Memo1Text() const;
    // The DNC run's worker (one for the window's life; it runs one run at a time).
    dnc::DncWorker& Dnc();
    // The worker's last word on a run, on the window's thread: a run that did not complete is
    // offered a restart once the worker has let go of the window.
    void DncRunEnded(const dnc::DncRunEnd& end);
    // Asks for the line to restart the last broken-off run from, plans the restart, shows its
    // preamble and on OK runs it.
    void OfferDncRestart();
    // The toolpath preview of Memo1's program (or of a DNC run's), made at its first opening:
    // Ctrl+P or a double-click in Memo1's left margin.
    void OpenPreview();
    gcode::PreviewWindow* Preview() { return preview_.get(); }
    // From a DNC run, on the window's thread: its program, and the line the NC got to.
    void DncPreviewProgram(const std::string& path);
    void DncLineReached(std::int64_t line);
    // Keeps the window's input away while an operation of its own talks to the NC.
    InputGuard& Guard() { return guard_; }
    // The stop request of an operation on the window's thread: Esc, or a close of the window.
    bool StopRequested();

  public slots:
    // Start-up sequence; `sender` is this window at its creation, CB3 or CB4 on a change.
    void FormCreate(QObject* sender);
    void FormClose();
    void CB1Change();
    void CB2Change();
    // Link mode (devices/gui).
    void RB1Click();
    void RB2Click();
    void BitBtn9Click();
    // Browsing, transfers and deleting.
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn10Click();
    void ListView1Click();
    void ListView1DblClick();
    void N5Click();
    void NC1Click();
    void N7Click();
    // Device search and choice.
    void BitBtn2Click();
    void ListView2DblClick();
    // DNC and diagnostics.
    void BitBtn3Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void Button2Click();
    void Button3Click();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    void FillDeviceIdList();
    void ChangePort();
    // Panel 1 says why the port did not open (panel 0 keeps its own text).
    void ShowPortFailure(int port);
    // Labels size themselves to their captions, as the design's labels do; the radio buttons
    // grow where this machine's face runs wider than the design's.
    void FitCaptions();
    // Shown, the DNC controls stand in a strip of their own under the bottom row.
    void PlaceDncStrip();
    // The smallest size at which every control shows.
    void FitMinimumSize();
    // Claims the NC and starts a DNC run of `job`; false (with the reason in panel 1) when
    // it could not start.
    bool StartDncRun(const dnc::DncJob& job, const std::string& holder);
    // The preview's ties to Memo1: the caret, the text, the margin.
    void WirePreview();
    void RefreshPreview();

    Application& app_;
    InputGuard guard_{*this};
    std::unique_ptr<dnc::DncWorker> dncWorker_;
    std::uint8_t testFrameNumber_ = 0;  // of the last test datagram sent
    bool closed_ = false;               // FormClose ran: no more offers
    bool askingClose_ = false;          // the question whether to stop a run and close is open
    std::string restartProgram_;        // the broken-off run a restart is offered for
    std::int64_t restartLine_ = 0;      // ... and the line its NC got to
    std::unique_ptr<gcode::PreviewWindow> preview_;
    QTimer* previewTimer_ = nullptr;    // redraws a while after Memo1's text changed
    bool previewOfDnc_ = false;         // the preview shows a DNC run's program, not Memo1
};

}  // namespace ncferry::app
