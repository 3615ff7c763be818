// Finding the device IDs that answer, and choosing one of them as the current device.
#include <QListWidgetItem>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/icons.h"
#include "browser/gui/window_browse.h"
#include "browser/gui/window_progress.h"
#include "devices/device_search.h"

namespace ncferry::app {

namespace {

// The bound in an edit box, or the framework's refusal of the text.
std::optional<std::uint8_t> SearchBound(TForm1& f, const QLineEdit* edit) {
    const QString text = edit->text();
    const auto bound = devices::SearchBoundFromText(text.toStdString());
    if (!bound)
        f.Plat().ErrorBox(&f, QStringLiteral("'%1' is not a valid integer value").arg(text));
    return bound;
}

}  // namespace

void TForm1::BitBtn2Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    const auto first = SearchBound(*this, Edit1);
    if (!first) return;
    const auto last = SearchBound(*this, Edit2);
    if (!last) return;

    AppState& s = State();
    ListView2->clear();
    StartProgress(ProgressBar1, *last, 1);
    devices::SearchHooks hooks;
    hooks.setTarget = [&s](std::uint8_t, const std::string& entryText) {
        s.udp.UdpSetTarget(entryText);
    };
    hooks.found = [this](std::uint8_t id) {
        ListView2->addItem(
            new QListWidgetItem(ImageList1.value(kDeviceImage), QString::number(id)));
    };
    hooks.stepped = [this](std::uint8_t) {
        StepProgress(ProgressBar1);
        // Each find shows at once, however long the rest of the search takes.
        ListView2->repaint();
    };
    // Closing the window ends the search at the next ID rather than after all of them.
    hooks.stopRequested = [this] { return Guard().CloseRequested(); };
    devices::SearchDevices(s.files, s.DeviceTable, s.CurrentDeviceId, s.CurrentLinkMode(), *first,
                           *last, hooks);
    FillProgress(ProgressBar1);
}

void TForm1::ListView2DblClick() {
    const QList<QListWidgetItem*> selected = ListView2->selectedItems();
    if (selected.isEmpty()) return;
    // The item the list's index names: the first selected in the list's order.
    QListWidgetItem* item = selected.front();
    for (QListWidgetItem* other : selected) {
        if (ListView2->row(other) < ListView2->row(item)) item = other;
    }
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();

    AppState& s = State();
    // The exchanges address the ID each is given, so the link settings stay as they are.
    s.CurrentDeviceId = static_cast<std::uint8_t>(item->text().toInt() & 0xFF);
    const std::string address = s.DeviceAddressText(s.CurrentDeviceId);
    s.udp.UdpSetTarget(address);
    ListRoot(*this);
    // Set from here, the boxes run no start-up.
    CB3->SetText(QString::number(s.CurrentDeviceId));
    CB4->SetText(FromGbk(address));
}

}  // namespace ncferry::app
