// The window on the simulated NC with its modal windows real, for tests whose questions a
// person answers (Who()): shown, the root's listing on screen with PART.NC in it.
#pragma once

#include <string>
#include <vector>

#include "nc_window.h"

namespace ncferry::app::testing {

inline const std::string kPart = "O0001\r\nG0 X0 Y0\r\nG1 X10 F100\r\nM30\r\n";

struct PersonWindow {
    explicit PersonWindow(std::vector<std::string> simArgs = {}, bool dnc = false)
        : nc(Via::Udp, std::move(simArgs), {{1, "127.0.0.1"}}, true, dnc) {
        nc.Platform().UseRealDialogs();
        WriteBytes(nc.Nc("PART.NC"), kPart);
        AwaitInput(Form());
        Who().Click(*Form().BitBtn7);
        EXPECT_EQ(RowNames(Form()), std::vector<std::string>{"PART.NC"});
        nc.Requests();
    }
    TForm1& Form() { return nc.Form(); }
    int Row(const std::string& file) { return RowOf(*Form().ListView1, file); }
    void DoubleClickFile(const std::string& file) {
        Who().DoubleClickRow(*Form().ListView1, Row(file));
    }
    // The context menu's delete, by a right click on the row and a click on its item.
    void DeleteByMenu(const std::string& file) {
        Who().RightClickRow(*Form().ListView1, Row(file));
        Who().ChooseMenuItem(Form().N5->caption);
    }
    // Requests of a file read among those the NC saw since the last look.
    int Reads() {
        int n = 0;
        for (const Traced& t : nc.Requests())
            n += t.block == 0 && t.text.find("PART.NC") != std::string::npos;
        return n;
    }
    int Aborts() {
        int n = 0;
        for (const Traced& t : nc.Requests()) n += t.block == kAbortBlock;
        return n;
    }

    SimWindow nc;
};

// The texts of the modal windows seen so far: a message box's text, else the title.
inline std::vector<std::string> SeenTexts() {
    std::vector<std::string> texts;
    for (const ui::testing::ModalSeen& seen : Who().Seen())
        texts.push_back(seen.text.empty() ? seen.title : seen.text);
    return texts;
}

}  // namespace ncferry::app::testing
