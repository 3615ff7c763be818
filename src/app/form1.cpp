#include "app/form1.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QResizeEvent>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <variant>

#include "app/app_state.h"
#include "app/application.h"
#include "app/captions.h"
#include "app/events.h"
#include "app/fonts.h"
#include "app/gbk_text.h"
#include "app/icons.h"
#include "app/shell_texts.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/run_texts.h"
#include "gcode/gui/preview_window.h"

namespace ncferry::app {

namespace {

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

template <typename W>
W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* Button(QWidget* parent, const QString& text, int l, int t, int w, int h) {
    auto* b = Place(new QPushButton(text, parent), l, t, w, h);
    b->setAutoDefault(false);
    return b;
}

QLabel* Label(QWidget* parent, const QString& text, int l, int t, int w, int h) {
    auto* label = Place(new QLabel(text, parent), l, t, w, h);
    label->setWordWrap(false);
    return label;
}

ComboBox* Combo(QWidget* parent, const QStringList& items, int l, int t, int w, int h) {
    auto* box = Place(new ComboBox(parent), l, t, w, h);
    box->addItems(items);
    return box;
}

QStringList PortItems() {
    QStringList items;
    for (int i = 1; i <= 11; ++i) items << QStringLiteral("COM%1").arg(i);
    return items;
}

QStringList BaudItems() {
    return {"50",    "75",    "110",    "134.5",  "150",    "300",   "600",
            "1200",  "1800",  "2400",   "4800",   "7200",   "9600",  "19200",
            "38400", "57600", "115200", "230400", "460800", "921600"};
}

}  // namespace

TForm1::TForm1(Application& app) : QWidget(nullptr), app_(app) {
    setObjectName(QStringLiteral("Form1"));
    CreateControls();
    WireForm1(*this);
    WirePreview();
    State().udp.SetLog([this](std::string_view line) { AddMemoLine(FromUtf8(line)); });
    // The link's counts as panel 1's tooltip. While a DNC run streams its worker owns them
    // and hands the text over itself.
    connect(StatusBar1, &StatusBar::PanelChanged, this, [this](int panel) {
        if (panel != 1 || (dncWorker_ && dncWorker_->Running())) return;
        StatusBar1->SetPanelToolTip(1, QString::fromStdString(State().linkStats.Summary()));
    });
}

TForm1::~TForm1() {
    // A run still going (the window was never closed) ends before the controls go, without
    // the window taking input meanwhile.
    if (dncWorker_) {
        GuardHold hold(guard_);
        dncWorker_->Finish();
        guard_.ForgetCloseRequest();
    }
    State().udp.SetLog(nullptr);
    preview_.reset();
}

AppState& TForm1::State() {
    return app_.State();
}

Platform& TForm1::Plat() {
    return app_.Plat();
}

void TForm1::CreateControls() {
    move(61, 39);
    resize(kClientWidth, kClientHeight);
    setFont(FormFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setWindowIcon(AppIcon());
    ImageList1 = MakeImageList();

    CB1 = Combo(this, PortItems(), 418, 2, 89, 21);
    CB1->SetItemIndex(2);
    Memo1 = Place(new QPlainTextEdit(this), 410, 40, 521, 531);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtn1 = Button(this, QStringLiteral("Close"), 847, 583, 75, 26);
    BitBtn1->setIcon(CloseGlyph());
    CB2 = Combo(this, BaudItems(), 613, 2, 75, 21);
    CB2->SetItemIndex(16);
    BitBtn4 = Button(this, QStringLiteral("上传文件到NC"), 289, 69, 122, 27);
    BitBtn4->setIcon(SendGlyph());
    ProgressBar1 = Place(new QProgressBar(this), 0, 623, 889, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    ListView1 = Place(new QTreeWidget(this), 119, 99, 289, 469);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("Type")});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The names take what the sizes and types leave: a name is never cut for a number.
    ListView1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ListView1->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    ListView1->header()->resizeSection(2, 50);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    BitBtn7 = Button(this, QStringLiteral("读远程NC根目录"), 25, 68, 139, 27);
    BitBtn7->setIcon(RootGlyph());
    BitBtn8 = Button(this, QStringLiteral("返回上级目录"), 164, 69, 126, 27);
    BitBtn8->setIcon(UpGlyph());
    CB3 = Combo(this, {}, 111, 2, 63, 21);
    CB3->SetText(QStringLiteral("1"));
    GroupBox1 = Place(new QGroupBox(this), 28, 23, 902, 9);
    BitBtn10 = Button(this, QStringLiteral("另存NC文件为..."), 692, 0, 142, 26);
    BitBtn10->setIcon(SaveAsGlyph());
    Button2 = Button(this, QStringLiteral("Send"), 632, 262, 75, 25);
    Button3 = Button(this, QStringLiteral("Read"), 736, 262, 75, 25);
    Edit1 = Place(new QLineEdit(QStringLiteral("1"), this), 95, 579, 30, 21);
    Edit2 = Place(new QLineEdit(QStringLiteral("5"), this), 157, 581, 31, 21);
    BitBtn2 = Button(this, QStringLiteral("搜索设备ID"), 193, 581, 118, 23);

    ListView2 = Place(new IconListView(this, QStringLiteral("设备ID")), 28, 103, 86, 464);
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView2->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView2->setContextMenuPolicy(Qt::CustomContextMenu);

    BitBtn3 = Button(this, QStringLiteral("查询NC状态"), 529, 345, 87, 25);
    BitBtn5 = Button(this, QStringLiteral("测试DNC加工"), 524, 433, 87, 25);
    BitBtn6 = Button(this, QStringLiteral("测试延时"), 524, 386, 75, 23);
    CB4 = Combo(this, {}, 271, 2, 106, 21);
    CB4->setEnabled(false);
    BitBtn9 = Button(this, QStringLiteral("SetIPaddr"), 836, 0, 79, 26);
    BitBtn9->setEnabled(false);
    RB1 = Place(new QRadioButton(QStringLiteral("Com"), this), 305, 40, 49, 17);
    RB1->setChecked(true);
    RB2 = Place(new QRadioButton(QStringLiteral("Net"), this), 358, 42, 49, 17);
    BitBtn11 = Button(this, QStringLiteral("启动DNC加工"), 572, 586, 84, 23);
    BitBtn12 = Button(this, QStringLiteral("停止DNC加工"), 673, 586, 75, 23);

    StatusBar1 = new StatusBar(this, {300, 50});
    StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    Label1 = Label(this, QStringLiteral("当前目录:"), 39, 36, 72, 16);
    Label2 = Label(this, QStringLiteral("设备ID号："), 26, 2, 80, 16);
    Label3 = Label(this, QStringLiteral("串口号："), 381, 3, 64, 16);
    Label4 = Label(this, QStringLiteral("串口波特率："), 511, 2, 96, 16);
    Label5 = Label(this, QStringLiteral("设备ID:"), 31, 580, 56, 16);
    Label6 = Label(this, QStringLiteral("到:"), 129, 581, 24, 16);
    Label7 = Label(this, QStringLiteral("NCDeviceIP："), 181, 3, 96, 16);

    // Hidden unless the shop asked for DNC (--dnc, or dnc = on in the settings file).
    const bool dncShown = State().DncShown();
    for (QWidget* w : {Button2, Button3, BitBtn3, BitBtn5, BitBtn6, BitBtn11, BitBtn12}) {
        w->setVisible(dncShown);
    }
    if (dncShown) {
        resize(kClientWidth, kClientHeight + kDncStripHeight);
        ProgressBar1->move(ProgressBar1->x(), ProgressBar1->y() + kDncStripHeight);
        StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    }

    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Label7)}) {
        Style(w, SongTi(16), kGreenText);
    }
    for (QWidget* w : {BitBtn4, BitBtn7, BitBtn8, BitBtn9, BitBtn10}) {
        Style(w, SongTi(15), kGreenText);
    }
    Style(Label5, SongTi(16), kBlueText);
    Style(Label6, SongTi(16), kBlueText);
    for (QWidget* w : {BitBtn2, BitBtn3, BitBtn5, BitBtn6, BitBtn11, BitBtn12}) {
        Style(w, SongTi(14), kBlueText);
    }
    Style(RB1, SongTi(16, true), kBlueText);
    Style(RB2, SongTi(16, true), kBlueText);
    Memo1->setFont(SongTi(16));
    ListView1->setFont(SongTi(16));
    ListView2->setFont(SongTi(16));

    OpenDialog1.FileName = QStringLiteral("DROPGLUE.CNC");
    OpenDialog1.Filter = QStringLiteral("*.*|*.*|*.cnc|*.cnc|*.nc|*.nc");

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Read NC System Dir "));
    N2 = PopupMenu1->addAction(QStringLiteral("Return NC Up Dir"));
    N3 = PopupMenu1->addSeparator();
    N4 = PopupMenu1->addAction(QStringLiteral("Read NC System File"));
    N5 = PopupMenu1->addAction(QStringLiteral("Delete NC System File"));
    N6 = PopupMenu1->addSeparator();
    NC1 = PopupMenu1->addAction(QStringLiteral("Create NC System Dir"));
    N7 = PopupMenu1->addAction(QStringLiteral("Delete NC System Dir"));

    // Labels are drawn on the window itself, under every other control.
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7}) l->lower();
    FitCaptions();

    QWidget* const tabOrder[] = {CB1,       Memo1,    BitBtn1, CB2,   BitBtn4,   ProgressBar1,
                                 ListView1, BitBtn7,  BitBtn8, CB3,   GroupBox1, BitBtn10,
                                 Button2,   Button3,  Edit1,   Edit2, BitBtn2,   ListView2,
                                 BitBtn3,   BitBtn5,  BitBtn6, CB4,   BitBtn9,   RB1,
                                 RB2,       BitBtn11, BitBtn12};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }
}

void TForm1::FitCaptions() {
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7}) {
        l->resize(l->sizeHint().width(), l->height());
    }
    for (QRadioButton* r : {RB1, RB2}) {
        r->resize(std::max(r->width(), r->sizeHint().width()), r->height());
    }
    if (State().DncShown()) PlaceDncStrip();
    FitMinimumSize();
}

void TForm1::PlaceDncStrip() {
    // The run's own controls first, then the diagnostics; each as wide as its caption needs.
    int left = kDncStripLeft;
    for (QPushButton* b : {BitBtn11, BitBtn12, BitBtn5, BitBtn3, BitBtn6, Button2, Button3}) {
        const int width = std::max(b->width(), b->sizeHint().width());
        b->setGeometry(left, kDncStripTop, width, kDncButtonHeight);
        left += width + kDncStripGap;
    }
}

void TForm1::FitMinimumSize() {
    // Every control shows at the smallest size: the window never gets narrower or lower than
    // the controls' extent with the design's margin, the bars docked under them.
    QRect used;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w == StatusBar1 || w->isHidden()) continue;
        used |= w->geometry();
    }
    const int designHeight = kClientHeight + (State().DncShown() ? kDncStripHeight : 0);
    setMinimumSize(std::max(kClientWidth, used.right() + 1 + kRightMargin),
                   std::max(designHeight, used.bottom() + 1 + kBarGap + kStatusBarHeight));
}

bool TForm1::event(QEvent* event) {
    // A caption that changed asks its parent for room this way.
    if (event->type() == QEvent::LayoutRequest) FitCaptions();
    return QWidget::event(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    // The status bar stays docked to the bottom edge.
    StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    QWidget::resizeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Close sits beside the DNC buttons: one click on it must not break off a machining job.
    if (!closed_ && dncWorker_ && dncWorker_->Running()) {
        askingClose_ = true;
        const int answer =
            Plat().MessageBox(this, FromUtf8(dnc::kCloseDuringRunText),
                              FromUtf8(dnc::kCloseDuringRunCaption), Platform::Buttons::YesNo);
        askingClose_ = false;
        if (answer != kModalYes) {
            event->ignore();
            return;
        }
    }
    FormClose();
    event->accept();
}

void TForm1::FillDeviceIdList() {
    QStringList ids;
    for (int id = kFirstDeviceId; id <= kLastDeviceId; ++id) ids << QString::number(id);
    // Adding items to an editable box would put the first into its text; the text stays.
    const QString text = CB3->Text();
    CB3->addItems(ids);
    CB3->SetText(text);
}

void TForm1::FormCreate(QObject* sender) {
    AppState& s = State();
    // Binding another device under a running exchange (one waiting on the serial link, or a
    // DNC run on its thread) would take the port and the engine's link away from it.
    if (sender != this && s.gate.Busy()) {
        CB3->SetText(QString::number(s.CurrentDeviceId));
        StatusBar1->SetPanelText(1, FromUtf8(kBusyText));
        return;
    }
    if (sender == this) FillDeviceIdList();

    if (!s.LoadTable()) {
        Plat().MessageBox(this, FromUtf8(devices::kLoadErrorText),
                          FromUtf8(devices::kLoadErrorCaption), Platform::Buttons::OkCancel);
    }

    const DeviceIdText shown = ParseDeviceId(CB3->Text().toStdString());
    if (const auto* refusal = std::get_if<std::string>(&shown)) {
        Plat().ErrorBox(this, QString::fromStdString(*refusal));
        return;
    }
    CB4->SetText(FromGbk(s.DeviceAddressText(std::get<int>(shown))));

    // Checking a button that was not checked runs its click handler from here.
    switch (s.DeviceTable.StoredLinkMode()) {
        case 0:
            RB1->setChecked(true);
            RB2->setChecked(false);
            s.link.SetMode(protocol::LinkMode::Com);
            break;
        case 1:
            RB2->setChecked(true);
            RB1->setChecked(false);
            s.link.SetMode(protocol::LinkMode::Net);
            break;
        default:
            break;
    }

    ApplyCaptions(*this);

    // Read again: the handlers and boxes above may have let the user change it.
    const DeviceIdText current = ParseDeviceId(CB3->Text().toStdString());
    if (const auto* refusal = std::get_if<std::string>(&current)) {
        Plat().ErrorBox(this, QString::fromStdString(*refusal));
        return;
    }
    s.BindDevice(static_cast<std::uint8_t>(std::get<int>(current)));

    s.directory.ResetToRoot();
    s.directory.ClearSelection();
    Label1->setText(FromGbk(s.directory.DirCommand()));
    setWindowTitle(FromGbk(s.directory.RemotePath()));
    FitCaptions();

    IdUDPClient1.Configure(s.options.testPeer, s.options.testPeerPort);

    const int port = CB1->ItemIndex() + 1;
    const int baud = CB2->ItemIndex();
    const bool opened = s.OpenSerial(port, baud);
    StatusBar1->SetPanelText(0, QString::fromStdString(StartupPortText(opened, port, baud)));
    if (!opened) ShowPortFailure(port);
}

void TForm1::FormClose() {
    closed_ = true;
    if (preview_) preview_->close();
    // A DNC run ends (with its abort block) before the port goes. The wait is bounded by the
    // normal retries; an NC that still has not taken the abort block then (a feed hold, say)
    // leaves the choice to the operator. Meanwhile the window takes no input.
    if (dncWorker_ && dncWorker_->Running()) {
        GuardHold hold(guard_);
        dncWorker_->Finish([this] {
            return Plat().MessageBox(this, FromUtf8(dnc::kCloseAnywayText),
                                     FromUtf8(dnc::kCloseAnywayCaption),
                                     Platform::Buttons::OkCancel) == kModalOk;
        });
        guard_.ForgetCloseRequest();
    }
    State().serial.SerialClose();
}

bool TForm1::StopRequested() {
    // Esc first: asking for it lets the window see a close as well.
    const bool escape = Plat().EscapePressed();
    return escape || guard_.CloseRequested();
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
        StatusBar1->SetPanelText(1, FromUtf8(kBusyText));
        return;
    }
    const int baud = CB2->ItemIndex();
    const int port = CB1->ItemIndex() + 1;
    const bool opened = State().OpenSerial(port, baud);
    StatusBar1->SetPanelText(0, QString::fromStdString(PortChangeText(opened, port, baud)));
    if (!opened) ShowPortFailure(port);
}

void TForm1::ShowPortFailure(int port) {
    const protocol::SerialLink& serial = State().serial;
    StatusBar1->SetPanelText(1, QString::fromStdString(PortFailureText(
                                    port, State().serial.Paths().PathOf(port), serial.OpenError())));
}

void TForm1::ReportResult(protocol::ResultCode code) {
    StatusBar1->SetPanelText(1, QString::fromStdString(protocol::ResultText(code)));
}

void TForm1::AddMemoLine(const QString& line) {
    if (QThread::currentThread() == thread()) {
        Memo1->appendPlainText(line);
        return;
    }
    QMetaObject::invokeMethod(
        Memo1, [memo = Memo1, line] { memo->appendPlainText(line); }, Qt::QueuedConnection);
}

QString TForm1::Memo1Text() const {
    // The raw text: the plain-text view would turn no-break spaces into blanks.
    QString text = Memo1->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace ncferry::app
