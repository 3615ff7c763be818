// Finding the device IDs that answer, and choosing one of them as the current device.
#include <charconv>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "browser/gui/window_browse.h"
#include "browser/gui/window_progress.h"
#include "devices/device_search.h"
#include "ui/format.h"

namespace ncferry::app {

namespace {

// The bound in an edit box, or the framework's refusal of the text.
std::optional<std::uint8_t> SearchBound(TForm1& f, const ui::Edit* edit) {
    const std::string text = edit->Text();
    const auto bound = devices::SearchBoundFromText(text);
    if (!bound) f.Plat().ErrorBox(&f, ui::Format("'%1' is not a valid integer value", {text}));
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
    ListView2->Clear();
    StartProgress(ProgressBar1, *last, 1);
    devices::SearchHooks hooks;
    hooks.setTarget = [&s](std::uint8_t, const std::string& entryText) {
        s.udp.UdpSetTarget(entryText);
    };
    hooks.found = [this](std::uint8_t id) {
        std::vector<ui::ListRow> rows = ListView2->Rows();
        rows.push_back({{std::to_string(id)}, ui::kDeviceImage});
        ListView2->SetRows(std::move(rows));
    };
    hooks.stepped = [this](std::uint8_t) {
        StepProgress(ProgressBar1);
        // Each find shows at once, however long the rest of the search takes.
        ListView2->Repaint();
    };
    // Closing the window ends the search at the next ID rather than after all of them.
    hooks.stopRequested = [this] { return Admission().CloseRequested(); };
    devices::SearchDevices(s.files, s.DeviceTable, s.CurrentDeviceId, s.CurrentLinkMode(), *first,
                           *last, hooks);
    FillProgress(ProgressBar1);
}

void TForm1::ListView2DblClick() {
    // The item the list's index names: the first selected in the list's order.
    const int item = ListView2->ItemIndex();
    if (item < 0) return;
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();

    AppState& s = State();
    const std::string& text = ListView2->Rows()[static_cast<std::size_t>(item)].texts.at(0);
    int id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    // The exchanges address the ID each is given, so the link settings stay as they are.
    s.CurrentDeviceId = static_cast<std::uint8_t>(id & 0xFF);
    const std::string address = s.DeviceAddressText(s.CurrentDeviceId);
    s.udp.UdpSetTarget(address);
    ListRoot(*this);
    // Set from here, the boxes run no start-up.
    CB3->SetText(std::to_string(s.CurrentDeviceId));
    CB4->SetText(GbkDisplayText(address));
}

}  // namespace ncferry::app
