// The window's modal pieces for a benchmark: the file dialog answers with one program, nothing
// else is asked during a run (what is shown anyway goes to stderr).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <string>

#include "app/platform.h"

namespace ncferry::bench {

class BenchPlatform final : public ncferry::app::Platform {
public:
    explicit BenchPlatform(std::string program) : program_(std::move(program)) {}
    int MessageBox(QWidget*, const QString& text, const QString&, Buttons) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return ncferry::app::kModalOk;
    }
    void ErrorBox(QWidget*, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    }
    bool ExecuteOpen(QWidget*, ncferry::app::FileDialog& dialog) override {
        dialog.FileName = QString::fromStdString(program_);
        return true;
    }
    bool ExecuteSave(QWidget*, ncferry::app::FileDialog&) override { return false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    int ShowModal(QDialog&) override { return ncferry::app::kModalCancel; }
    bool EscapePressed() override { return false; }
    void ProcessMessages() override { QCoreApplication::processEvents(); }

private:
    std::string program_;
};

}  // namespace ncferry::bench
