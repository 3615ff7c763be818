// The main window. Its controls carry the names the handlers have always used; the handlers
// are thin: they read the controls, call the logic and show the outcome. The window holds no
// toolkit type: its layout is one table, its controls are the window layer's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/operation_ticket.h"
#include "app/udp_test_client.h"
#include "protocol/result_code.h"
#include "ui/controls.h"
#include "ui/input_admission.h"
#include "ui/platform.h"
#include "ui/window_queue.h"

namespace ncferry::gcode {
class PreviewWindow;
}

namespace ncferry::dnc {
class DncWorker;
struct DncJob;
struct DncRunEnd;
}  // namespace ncferry::dnc

namespace ncferry::app {

class Application;
class AppState;

class TForm1 : public ui::Form {
  public:
    explicit TForm1(Application& app);
    ~TForm1() override;

    // Controls, in tab order.
    ui::ComboBox* CB1;
    ui::Memo* Memo1;
    ui::Button* BitBtn1;
    ui::ComboBox* CB2;
    ui::Button* BitBtn4;
    ui::ProgressBar* ProgressBar1;
    ui::ListView* ListView1;
    ui::Button* BitBtn7;
    ui::Button* BitBtn8;
    ui::ComboBox* CB3;
    ui::Label* GroupBox1;
    ui::Button* BitBtn10;
    ui::Button* Button2;
    ui::Button* Button3;
    ui::Edit* Edit1;
    ui::Edit* Edit2;
    ui::Button* BitBtn2;
    ui::ListView* ListView2;
    ui::Button* BitBtn3;
    ui::Button* BitBtn5;
    ui::Button* BitBtn6;
    ui::ComboBox* CB4;
    ui::Button* BitBtn9;
    ui::RadioButton* RB1;
    ui::RadioButton* RB2;
    ui::Button* BitBtn11;
    ui::Button* BitBtn12;
    // Without a tab stop.
    ui::StatusBar* StatusBar1;
    ui::Label* Label1;
    ui::Label* Label2;
    ui::Label* Label3;
    ui::Label* Label4;
    ui::Label* Label5;
    ui::Label* Label6;
    ui::Label* Label7;
    // Components.
    ui::FileDialog OpenDialog1;
    ui::PopupMenu PopupMenu1{"PopupMenu1"};
    ui::MenuItem* N1;
    ui::MenuItem* N2;
    ui::MenuItem* N3;
    ui::MenuItem* N4;
    ui::MenuItem* N5;
    ui::MenuItem* N6;
    ui::MenuItem* NC1;
    ui::MenuItem* N7;
    UdpTestClient IdUDPClient1;

    Application& App() { return app_; }
    AppState& State();
    ui::Platform& Plat();
    // Runs a worker thread's window work on the window's thread.
    ui::WindowQueue& Queue() { return queue_; }

    // Shows a result code in status panel 1.
    void ReportResult(protocol::ResultCode code);
    // Adds a line to Memo1; safe from any thread, the line is added on the window's thread.
    void AddMemoLine(const std::string& line);
    // Memo1's text as the file it stands for holds it: lines separated by CR LF.
    std::string Memo1Text() const;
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
    ui::InputAdmission& Admission();
    // The stop request of an operation on the window's thread: Esc, or a close of the window.
    bool StopRequested();

    // Start-up sequence; `sender` is null at the window's creation, CB3 or CB4 on a change.
    void FormCreate(const ui::Control* sender);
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

  private:
    void WireEvents();
    void ShowDncControls();
    void FillDeviceIdList();
    void ChangePort();
    // Panel 1 says why the port did not open (panel 0 keeps its own text).
    void ShowPortFailure(int port);
    // The close box, Alt+F4 and BitBtn1: asks before a running DNC job is broken off.
    void CloseQuery(bool& canClose);
    // After a caption changed (the labels size themselves to theirs): the radio buttons grow
    // where this machine's face runs wider than the design's, the DNC strip and the smallest
    // size follow.
    void FitCaptions();
    // Shown, the DNC controls stand in a strip of their own under the bottom row.
    void PlaceDncStrip();
    // The smallest size at which every control shows.
    void FitMinimumSize();
    // The status bar stays docked to the bottom edge.
    void DockStatusBar();
    // Claims the NC and starts a DNC run of `job`; false (with the reason in panel 1) when
    // it could not start.
    bool StartDncRun(const dnc::DncJob& job, const std::string& holder);
    // The preview's ties to Memo1: the caret, the text, the margin.
    void WirePreview();
    void RefreshPreview();

    Application& app_;
    ui::WindowQueue queue_;
    const std::thread::id windowThread_ = std::this_thread::get_id();
    std::unique_ptr<dnc::DncWorker> dncWorker_;
    std::uint8_t testFrameNumber_ = 0;  // of the last test datagram sent
    bool closed_ = false;               // FormClose ran: no more offers
    bool askingClose_ = false;          // the question whether to stop a run and close is open
    std::string restartProgram_;        // the broken-off run a restart is offered for
    std::int64_t restartLine_ = 0;      // ... and the line its NC got to
    std::unique_ptr<gcode::PreviewWindow> preview_;
    std::unique_ptr<ui::Timer> previewTimer_;  // redraws a while after Memo1's text changed
    bool previewOfDnc_ = false;                // the preview shows a DNC run's program, not Memo1
};

}  // namespace ncferry::app
