// The window's modal pieces for a benchmark: the file dialog answers with one program, nothing
// else is asked during a run (what is shown anyway goes to stderr). Messages are processed by
// the toolkit's own platform.
#pragma once

#include <cstdio>
#include <string>

#include "ui/platform.h"

namespace ncferry::bench {

class BenchPlatform final : public ncferry::ui::Platform {
  public:
    BenchPlatform(ncferry::ui::Platform& real, std::string program)
        : real_(real), program_(std::move(program)) {}
    int MessageBox(ncferry::ui::Form*, const std::string& text, const std::string&,
                   Buttons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return ncferry::ui::kModalOk;
    }
    void ErrorBox(ncferry::ui::Form*, const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
    bool ExecuteOpen(ncferry::ui::Form*, ncferry::ui::FileDialog& dialog) override {
        dialog.FileName = program_;
        return true;
    }
    bool ExecuteSave(ncferry::ui::Form*, ncferry::ui::FileDialog&) override { return false; }
    bool InputQuery(ncferry::ui::Form*, const std::string&, const std::string&,
                    std::string&) override {
        return false;
    }
    int ShowModal(ncferry::ui::Form&) override { return ncferry::ui::kModalCancel; }
    bool EscapePressed() override { return false; }
    void ProcessMessages() override { real_.ProcessMessages(); }

  private:
    ncferry::ui::Platform& real_;
    std::string program_;
};

}  // namespace ncferry::bench
