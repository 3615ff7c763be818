#include "app/form1.h"

#include <algorithm>
#include <variant>

#include "app/app_state.h"
#include "app/application.h"
#include "app/captions.h"
#include "app/events.h"
#include "app/gbk_text.h"
#include "app/shell_texts.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/run_texts.h"
#include "gcode/gui/preview_window.h"
#include "ui/format.h"

namespace ncferry::app {

namespace {

using K = ui::ControlKind;
using ui::Glyph;
using ui::kBlueText;
using ui::kGreenText;
using ui::SongTi;

// Client area of the window: the design's 945 by 697 less frame and title bar.
constexpr int kClientWidth = 937;
constexpr int kClientHeight = 663;
constexpr int kStatusBarHeight = 19;
// Memo1's right edge to the window's, and the progress bar's bottom to the status bar.
constexpr int kRightMargin = kClientWidth - (410 + 521);
constexpr int kBarGap = kClientHeight - kStatusBarHeight - (623 + 17);
// Shown, the DNC controls take a strip of their own under the bottom row; the window grows
// by it, so they cover nothing (their design places lie over Memo1).
constexpr int kDncStripTop = 614;
constexpr int kDncStripHeight = 31;
constexpr int kDncStripLeft = 28;
constexpr int kDncStripGap = 6;
constexpr int kDncButtonHeight = 25;

// The faces and colours of the design.
const ui::Font kCaptionFace = SongTi(16);
const ui::Font kButtonFace = SongTi(15);
const ui::Font kBlueButtonFace = SongTi(14);
const ui::Font kRadioFace = SongTi(16, true);

// Positional flags of the table's last columns.
constexpr bool kTabStop = true;
constexpr bool kShown = true;
constexpr bool kHidden = false;
constexpr bool kDisabled = false;

// The window's layout, in tab order; the controls without a tab stop follow (labels and the
// status bar never take the focus). The DNC and diagnostics buttons are hidden unless the shop
// asked for them.
// clang-format off
const ui::ControlRow kForm1Controls[] = {
    // name, kind, {left, top, width, height}, caption, face, colour, glyph, tab stop, shown, enabled
    {"CB1",          K::ComboBox,    {418,   2,  89,  21}},
    {"Memo1",        K::Memo,        {410,  40, 521, 531}, {},                 kCaptionFace},
    {"BitBtn1",      K::Button,      {847, 583,  75,  26}, "Close",            {},              ui::kNoColor, Glyph::Close},
    {"CB2",          K::ComboBox,    {613,   2,  75,  21}},
    {"BitBtn4",      K::Button,      {289,  69, 122,  27}, "上传文件到NC",     kButtonFace,     kGreenText, Glyph::Send},
    {"ProgressBar1", K::ProgressBar, {  0, 623, 889,  17}},
    {"ListView1",    K::ListView,    {119,  99, 289, 469}, {},                 kCaptionFace},
    {"BitBtn7",      K::Button,      { 25,  68, 139,  27}, "读远程NC根目录",   kButtonFace,     kGreenText, Glyph::Root},
    {"BitBtn8",      K::Button,      {164,  69, 126,  27}, "返回上级目录",     kButtonFace,     kGreenText, Glyph::Up},
    {"CB3",          K::ComboBox,    {111,   2,  63,  21}, "1"},
    {"GroupBox1",    K::GroupBox,    { 28,  23, 902,   9}},
    {"BitBtn10",     K::Button,      {692,   0, 142,  26}, "另存NC文件为...",  kButtonFace,     kGreenText, Glyph::SaveAs},
    {"Button2",      K::Button,      {632, 262,  75,  25}, "Send",             {},              ui::kNoColor, Glyph::None, kTabStop, kHidden},
    {"Button3",      K::Button,      {736, 262,  75,  25}, "Read",             {},              ui::kNoColor, Glyph::None, kTabStop, kHidden},
    {"Edit1",        K::Edit,        { 95, 579,  30,  21}, "1"},
    {"Edit2",        K::Edit,        {157, 581,  31,  21}, "5"},
    {"BitBtn2",      K::Button,      {193, 581, 118,  23}, "搜索设备ID",       kBlueButtonFace, kBlueText},
    {"ListView2",    K::ListView,    { 28, 103,  86, 464}, {},                 kCaptionFace},
    {"BitBtn3",      K::Button,      {529, 345,  87,  25}, "查询NC状态",       kBlueButtonFace, kBlueText,  Glyph::None, kTabStop, kHidden},
    {"BitBtn5",      K::Button,      {524, 433,  87,  25}, "测试DNC加工",      kBlueButtonFace, kBlueText,  Glyph::None, kTabStop, kHidden},
    {"BitBtn6",      K::Button,      {524, 386,  75,  23}, "测试延时",         kBlueButtonFace, kBlueText,  Glyph::None, kTabStop, kHidden},
    {"CB4",          K::ComboBox,    {271,   2, 106,  21}, {},                 {},              ui::kNoColor, Glyph::None, kTabStop, kShown, kDisabled},
    {"BitBtn9",      K::Button,      {836,   0,  79,  26}, "SetIPaddr",        kButtonFace,     kGreenText, Glyph::None, kTabStop, kShown, kDisabled},
    {"RB1",          K::RadioButton, {305,  40,  49,  17}, "Com",              kRadioFace,      kBlueText},
    {"RB2",          K::RadioButton, {358,  42,  49,  17}, "Net",              kRadioFace,      kBlueText},
    {"BitBtn11",     K::Button,      {572, 586,  84,  23}, "启动DNC加工",      kBlueButtonFace, kBlueText,  Glyph::None, kTabStop, kHidden},
    {"BitBtn12",     K::Button,      {673, 586,  75,  23}, "停止DNC加工",      kBlueButtonFace, kBlueText,  Glyph::None, kTabStop, kHidden},
    {"StatusBar1",   K::StatusBar,   {  0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight}},
    {"Label1",       K::Label,       { 39,  36,  72,  16}, "当前目录:",        kCaptionFace,    kGreenText},
    {"Label2",       K::Label,       { 26,   2,  80,  16}, "设备ID号：",       kCaptionFace,    kGreenText},
    {"Label3",       K::Label,       {381,   3,  64,  16}, "串口号：",         kCaptionFace,    kGreenText},
    {"Label4",       K::Label,       {511,   2,  96,  16}, "串口波特率：",     kCaptionFace,    kGreenText},
    {"Label5",       K::Label,       { 31, 580,  56,  16}, "设备ID:",          kCaptionFace,    kBlueText},
    {"Label6",       K::Label,       {129, 581,  24,  16}, "到:",              kCaptionFace,    kBlueText},
    {"Label7",       K::Label,       {181,   3,  96,  16}, "NCDeviceIP：",     kCaptionFace,    kGreenText},
};
// clang-format on

const ui::FormLayout kForm1{
    .name = "Form1",
    .caption = "",
    .bounds = {61, 39, kClientWidth, kClientHeight},
    .font = ui::FormFont(),
    .dialog = false,
    .controls = kForm1Controls,
};

std::vector<std::string> PortItems() {
    std::vector<std::string> items;
    for (int i = 1; i <= 11; ++i) items.push_back("COM" + std::to_string(i));
    return items;
}

std::vector<std::string> BaudItems() {
    return {"50",    "75",    "110",    "134.5",  "150",    "300",   "600",
            "1200",  "1800",  "2400",   "4800",   "7200",   "9600",  "19200",
            "38400", "57600", "115200", "230400", "460800", "921600"};
}

}  // namespace

TForm1::TForm1(Application& app)
    : ui::Form(app.Kit(), kForm1),
      CB1(&Get<ui::ComboBox>("CB1")),
      Memo1(&Get<ui::Memo>("Memo1")),
      BitBtn1(&Get<ui::Button>("BitBtn1")),
      CB2(&Get<ui::ComboBox>("CB2")),
      BitBtn4(&Get<ui::Button>("BitBtn4")),
      ProgressBar1(&Get<ui::ProgressBar>("ProgressBar1")),
      ListView1(&Get<ui::ListView>("ListView1")),
      BitBtn7(&Get<ui::Button>("BitBtn7")),
      BitBtn8(&Get<ui::Button>("BitBtn8")),
      CB3(&Get<ui::ComboBox>("CB3")),
      GroupBox1(&Get<ui::Label>("GroupBox1")),
      BitBtn10(&Get<ui::Button>("BitBtn10")),
      Button2(&Get<ui::Button>("Button2")),
      Button3(&Get<ui::Button>("Button3")),
      Edit1(&Get<ui::Edit>("Edit1")),
      Edit2(&Get<ui::Edit>("Edit2")),
      BitBtn2(&Get<ui::Button>("BitBtn2")),
      ListView2(&Get<ui::ListView>("ListView2")),
      BitBtn3(&Get<ui::Button>("BitBtn3")),
      BitBtn5(&Get<ui::Button>("BitBtn5")),
      BitBtn6(&Get<ui::Button>("BitBtn6")),
      CB4(&Get<ui::ComboBox>("CB4")),
      BitBtn9(&Get<ui::Button>("BitBtn9")),
      RB1(&Get<ui::RadioButton>("RB1")),
      RB2(&Get<ui::RadioButton>("RB2")),
      BitBtn11(&Get<ui::Button>("BitBtn11")),
      BitBtn12(&Get<ui::Button>("BitBtn12")),
      StatusBar1(&Get<ui::StatusBar>("StatusBar1")),
      Label1(&Get<ui::Label>("Label1")),
      Label2(&Get<ui::Label>("Label2")),
      Label3(&Get<ui::Label>("Label3")),
      Label4(&Get<ui::Label>("Label4")),
      Label5(&Get<ui::Label>("Label5")),
      Label6(&Get<ui::Label>("Label6")),
      Label7(&Get<ui::Label>("Label7")),
      app_(app),
      queue_(app.Kit()) {
    CB1->SetItems(PortItems());
    CB1->SetItemIndex(2);
    CB2->SetItems(BaudItems());
    CB2->SetItemIndex(16);
    ProgressBar1->SetRange(0, 100);
    ProgressBar1->SetPosition(0);
    // The names take what the sizes and types leave: a name is never cut for a number.
    ListView1->SetColumns({{"File", 0, ui::ListColumn::Fit::Stretch, ui::Align::Left},
                           {"Size", 0, ui::ListColumn::Fit::Content, ui::Align::Center},
                           {"Type", 50, ui::ListColumn::Fit::Fixed, ui::Align::Center}});
    ListView2->SetColumns({{"设备ID", 0, ui::ListColumn::Fit::Stretch, ui::Align::Left}}, true);
    StatusBar1->SetPanels({300, 50});
    RB1->SetChecked(true);

    OpenDialog1.FileName = "DROPGLUE.CNC";
    OpenDialog1.Filter = "*.*|*.*|*.cnc|*.cnc|*.nc|*.nc";

    PopupMenu1.Attach(Kit().CreateMenuPeer(PopupMenu1));
    N1 = &PopupMenu1.Add("Read NC System Dir ");
    N2 = &PopupMenu1.Add("Return NC Up Dir");
    N3 = &PopupMenu1.AddSeparator();
    N4 = &PopupMenu1.Add("Read NC System File");
    N5 = &PopupMenu1.Add("Delete NC System File");
    N6 = &PopupMenu1.AddSeparator();
    NC1 = &PopupMenu1.Add("Create NC System Dir");
    N7 = &PopupMenu1.Add("Delete NC System Dir");

    // Hidden unless the shop asked for DNC (--dnc, or dnc = on in the settings file).
    if (State().DncShown()) ShowDncControls();
    FitCaptions();

    WireEvents();
    WirePreview();
    State().udp.SetLog([this](std::string_view line) { AddMemoLine(std::string(line)); });
}

TForm1::~TForm1() {
    // A run still going (the window was never closed) ends before the controls go, without
    // the window taking input meanwhile.
    if (dncWorker_) {
        ui::AdmissionHold hold(Admission());
        dncWorker_->Finish();
        Admission().ForgetCloseRequest();
    }
    State().udp.SetLog(nullptr);
    preview_.reset();
}

AppState& TForm1::State() {
    return app_.State();
}

ui::Platform& TForm1::Plat() {
    return app_.Plat();
}

ui::InputAdmission& TForm1::Admission() {
    return Kit().Admission();
}

void TForm1::WireEvents() {
    WireForm1(*this);
    OnCloseQuery = [this](bool& canClose) { CloseQuery(canClose); };
    OnClose = [this] { FormClose(); };
    OnResize = [this] { DockStatusBar(); };
    // A caption that changed asks for room this way.
    OnLayout = [this] { FitCaptions(); };

    // The link's counts as panel 1's tooltip. While a DNC run streams its worker owns them
    // and hands the text over itself.
    StatusBar1->OnPanelChanged = [this](int panel) {
        if (panel != 1 || (dncWorker_ && dncWorker_->Running())) return;
        StatusBar1->SetPanelToolTip(1, State().linkStats.Summary());
    };
}

void TForm1::ShowDncControls() {
    for (ui::Button* b : {Button2, Button3, BitBtn3, BitBtn5, BitBtn6, BitBtn11, BitBtn12}) {
        b->Show();
    }
    SetClientSize(kClientWidth, kClientHeight + kDncStripHeight);
    ProgressBar1->Move(ProgressBar1->Bounds().left, ProgressBar1->Bounds().top + kDncStripHeight);
    DockStatusBar();
}

void TForm1::DockStatusBar() {
    const ui::Size client = ClientSize();
    StatusBar1->SetBounds({0, client.height - kStatusBarHeight, client.width, kStatusBarHeight});
}

void TForm1::FitCaptions() {
    for (ui::RadioButton* r : {RB1, RB2}) {
        r->Resize(std::max(r->Bounds().width, r->PreferredSize().width), r->Bounds().height);
    }
    if (State().DncShown()) PlaceDncStrip();
    FitMinimumSize();
}

void TForm1::PlaceDncStrip() {
    // The run's own controls first, then the diagnostics; each as wide as its caption needs.
    int left = kDncStripLeft;
    for (ui::Button* b : {BitBtn11, BitBtn12, BitBtn5, BitBtn3, BitBtn6, Button2, Button3}) {
        const int width = std::max(b->Bounds().width, b->PreferredSize().width);
        b->SetBounds({left, kDncStripTop, width, kDncButtonHeight});
        left += width + kDncStripGap;
    }
}

void TForm1::FitMinimumSize() {
    // Every control shows at the smallest size: the window never gets narrower or lower than
    // the controls' extent with the design's margin, the bars docked under them.
    int right = 0;
    int bottom = 0;
    for (const auto& c : Controls()) {
        if (c.get() == StatusBar1 || !c->Visible()) continue;
        right = std::max(right, c->Bounds().Right());
        bottom = std::max(bottom, c->Bounds().Bottom());
    }
    const int designHeight = kClientHeight + (State().DncShown() ? kDncStripHeight : 0);
    SetMinimumSize({std::max(kClientWidth, right + kRightMargin),
                    std::max(designHeight, bottom + kBarGap + kStatusBarHeight)});
}

void TForm1::CloseQuery(bool& canClose) {
    // Close sits beside the DNC buttons: one click on it must not break off a machining job.
    if (!closed_ && dncWorker_ && dncWorker_->Running()) {
        askingClose_ = true;
        const int answer = Plat().MessageBox(this, std::string(dnc::kCloseDuringRunText),
                                             std::string(dnc::kCloseDuringRunCaption),
                                             ui::Platform::Buttons::YesNo);
        askingClose_ = false;
        if (answer != ui::kModalYes) canClose = false;
    }
}

void TForm1::FillDeviceIdList() {
    std::vector<std::string> ids;
    for (int id = kFirstDeviceId; id <= kLastDeviceId; ++id) ids.push_back(std::to_string(id));
    // Adding items to an editable box would put the first into its text; the text stays.
    const std::string text = CB3->Text();
    CB3->AddItems(ids);
    CB3->SetText(text);
}

void TForm1::FormCreate(const ui::Control* sender) {
    AppState& s = State();
    // Binding another device under a running exchange (one waiting on the serial link, or a
    // DNC run on its thread) would take the port and the engine's link away from it.
    if (sender && s.gate.Busy()) {
        CB3->SetText(std::to_string(s.CurrentDeviceId));
        StatusBar1->SetPanelText(1, std::string(kBusyText));
        return;
    }
    if (!sender) FillDeviceIdList();

    if (!s.LoadTable()) {
        Plat().MessageBox(this, std::string(devices::kLoadErrorText),
                          std::string(devices::kLoadErrorCaption), ui::Platform::Buttons::OkCancel);
    }

    const DeviceIdText shown = ParseDeviceId(CB3->Text());
    if (const auto* refusal = std::get_if<std::string>(&shown)) {
        Plat().ErrorBox(this, *refusal);
        return;
    }
    CB4->SetText(GbkDisplayText(s.DeviceAddressText(std::get<int>(shown))));

    // Checking a button that was not checked runs its click handler from here.
    switch (s.DeviceTable.StoredLinkMode()) {
        case 0:
            RB1->SetChecked(true);
            RB2->SetChecked(false);
            s.link.SetMode(protocol::LinkMode::Com);
            break;
        case 1:
            RB2->SetChecked(true);
            RB1->SetChecked(false);
            s.link.SetMode(protocol::LinkMode::Net);
            break;
        default:
            break;
    }

    ApplyCaptions(*this);

    // Read again: the handlers and boxes above may have let the user change it.
    const DeviceIdText current = ParseDeviceId(CB3->Text());
    if (const auto* refusal = std::get_if<std::string>(&current)) {
        Plat().ErrorBox(this, *refusal);
        return;
    }
    s.BindDevice(static_cast<std::uint8_t>(std::get<int>(current)));

    s.directory.ResetToRoot();
    s.directory.ClearSelection();
    Label1->SetCaption(GbkDisplayText(s.directory.DirCommand()));
    SetCaption(GbkDisplayText(s.directory.RemotePath()));
    FitCaptions();

    IdUDPClient1.Configure(s.options.testPeer, s.options.testPeerPort);

    const int port = CB1->ItemIndex() + 1;
    const int baud = CB2->ItemIndex();
    const bool opened = s.OpenSerial(port, baud);
    StatusBar1->SetPanelText(0, StartupPortText(opened, port, baud));
    if (!opened) ShowPortFailure(port);
}

void TForm1::FormClose() {
    closed_ = true;
    if (preview_) preview_->Close();
    // A DNC run ends (with its abort block) before the port goes. The wait is bounded by the
    // normal retries; an NC that still has not taken the abort block then (a feed hold, say)
    // leaves the choice to the operator. Meanwhile the window takes no input.
    if (dncWorker_ && dncWorker_->Running()) {
        ui::AdmissionHold hold(Admission());
        dncWorker_->Finish([this] {
            return Plat().MessageBox(this, std::string(dnc::kCloseAnywayText),
                                     std::string(dnc::kCloseAnywayCaption),
                                     ui::Platform::Buttons::OkCancel) == ui::kModalOk;
        });
        Admission().ForgetCloseRequest();
    }
    State().serial.SerialClose();
}

bool TForm1::StopRequested() {
    // Esc first: asking for it lets the window see a close as well.
    const bool escape = Plat().EscapePressed();
    return escape || Admission().CloseRequested();
}

void TForm1::CB1Change() {
    ChangePort();
}

void TForm1::CB2Change() {
    ChangePort();
}

void TForm1::ChangePort() {
    // Reopening the port under a running exchange would cut it off; the boxes go back to the
    // port in use.
    if (State().gate.Busy()) {
        CB1->SetItemIndex(State().serial.PortNumber() - 1);
        CB2->SetItemIndex(State().serial.BaudIndex());
        StatusBar1->SetPanelText(1, std::string(kBusyText));
        return;
    }
    const int baud = CB2->ItemIndex();
    const int port = CB1->ItemIndex() + 1;
    const bool opened = State().OpenSerial(port, baud);
    StatusBar1->SetPanelText(0, PortChangeText(opened, port, baud));
    if (!opened) ShowPortFailure(port);
}

void TForm1::ShowPortFailure(int port) {
    const protocol::SerialLink& serial = State().serial;
    StatusBar1->SetPanelText(
        1, PortFailureText(port, State().serial.Paths().PathOf(port), serial.OpenError()));
}

void TForm1::ReportResult(protocol::ResultCode code) {
    StatusBar1->SetPanelText(1, protocol::ResultText(code));
}

void TForm1::AddMemoLine(const std::string& line) {
    if (std::this_thread::get_id() == windowThread_) {
        Memo1->AppendLine(line);
        return;
    }
    queue_.Post([memo = Memo1, line] { memo->AppendLine(line); });
}

std::string TForm1::Memo1Text() const {
    return Memo1->TextCrLf();
}

}  // namespace ncferry::app
