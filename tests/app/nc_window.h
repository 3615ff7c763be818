// The window working with the simulated NC: ncferry-sim serving a root folder of its own over
// loopback UDP or its pseudo-terminal, the window's device table pointing at it, and what a
// person does with the list views (clicks and double clicks on rows) and reads off them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/form1.h"
#include "app_support.h"
#include "support/sim_process.h"

namespace ncferry::app::testing {

enum class Via { Udp, Serial };

// One request as the simulator's trace shows it.
struct Traced {
    int id = 0;
    int fn = 0;
    long long block = -1;  // -1 when the request carried none
    std::string reply;     // ok, exception:0xNN or silent
    std::string text;      // command of a first request, name of a header block
};

inline Traced ParseTrace(const std::string& line) {
    Traced t;
    const auto field = [&](const std::string& key) {
        const auto at = line.find(" " + key + "=");
        if (at == std::string::npos) return std::string();
        const auto from = at + key.size() + 2;
        if (key == "text") return line.substr(from);
        return line.substr(from, line.find(' ', from) - from);
    };
    t.id = std::stoi(field("id"));
    t.fn = std::stoi(field("fn"), nullptr, 16);
    const std::string block = field("block");
    t.block = block == "-" ? -1 : std::stoll(block);
    t.reply = field("reply");
    t.text = field("text");
    return t;
}

inline constexpr long long kAbortBlock = 0x0FFFFFFF;

class SimWindow {
  public:
    // Device 1 is the NC at 127.0.0.1 in Net mode (Udp), or on COM3 in Com mode (Serial).
    // `simArgs` go to the simulator after its links and root; `entries` fill the device table.
    // `shown` false keeps the window off the screen: a toolkit then starts none of its own
    // helper threads, which the thread checker cannot see into.
    explicit SimWindow(Via via = Via::Udp, std::vector<std::string> simArgs = {},
                       std::vector<std::pair<int, std::string>> entries = {{1, "127.0.0.1"}},
                       bool shown = true, bool dnc = false) {
        fs::create_directories(root);
        std::vector<std::string> args = {"--udp", "127.0.0.1:0", "--pty", "--root", root.string()};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<ncferry::testing::SimProcess>(args);
        w = std::make_unique<Window>(std::vector<std::pair<int, std::string>>{{3, sim->PtyPath()}},
                                     sim->UdpPort());
        WriteBytes(w->TableFile(), TableImage(via == Via::Udp ? 1 : 0, entries));
        w->options.dnc = dnc;
        w->Start();
        if (shown) Form().Show();
        Kit().RealPlatform().ProcessMessages();
        w->platform.shown.clear();
    }

    TForm1& Form() { return w->app->Form1(); }
    AppState& State() { return w->app->State(); }
    ScriptedPlatform& Platform() { return w->platform; }
    std::string Panel1() { return Form().StatusBar1->PanelText(1); }

    // The host path of a file or folder of the NC ("PRG/A.CNC").
    fs::path Nc(const std::string& path) const { return root / path; }

    // The requests the simulator saw since the last call.
    std::vector<Traced> Requests() {
        const auto lines = sim->TraceLines();
        std::vector<Traced> out;
        for (std::size_t i = seen_; i < lines.size(); ++i) out.push_back(ParseTrace(lines[i]));
        seen_ = lines.size();
        return out;
    }

    TempDir tmp;
    fs::path root = tmp / "nc";
    std::unique_ptr<ncferry::testing::SimProcess> sim;
    std::unique_ptr<Window> w;

  private:
    std::size_t seen_ = 0;
};

// A row of ListView1 as it shows: the three columns and the image (0 directory, 1 file).
struct ShownRow {
    std::string file, size, type;
    int image = -1;
    bool operator==(const ShownRow&) const = default;
    friend void PrintTo(const ShownRow& r, std::ostream* os) {
        *os << r.file << " | " << r.size << " | " << r.type << " | image " << r.image;
    }
};

inline std::vector<ShownRow> Rows(TForm1& f) {
    std::vector<ShownRow> rows;
    for (const ui::ListRow& row : f.ListView1->Rows()) {
        const auto text = [&](std::size_t i) {
            return i < row.texts.size() ? row.texts[i] : std::string();
        };
        rows.push_back({text(0), text(1), text(2), row.image});
    }
    return rows;
}

inline std::vector<std::string> RowNames(TForm1& f) {
    std::vector<std::string> names;
    for (const ShownRow& r : Rows(f)) names.push_back(r.file);
    return names;
}

// The row of a list view whose first text is `text`, or -1.
inline int RowOf(const ui::ListView& list, const std::string& text) {
    const auto& rows = list.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].texts.empty() && rows[i].texts[0] == text) return static_cast<int>(i);
    }
    return -1;
}

inline void ClickRow(TForm1& f, const std::string& file) {
    const int row = RowOf(*f.ListView1, file);
    ASSERT_GE(row, 0) << file;
    Who().ClickRow(*f.ListView1, row);
}

inline void DoubleClickRow(TForm1& f, const std::string& file) {
    const int row = RowOf(*f.ListView1, file);
    ASSERT_GE(row, 0) << file;
    Who().DoubleClickRow(*f.ListView1, row);
}

inline void DoubleClickDevice(TForm1& f, const std::string& id) {
    const int row = RowOf(*f.ListView2, id);
    ASSERT_GE(row, 0) << id;
    Who().DoubleClickRow(*f.ListView2, row);
}

}  // namespace ncferry::app::testing
