// The transfer log as `ncferry log` shows it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "translog/record.h"

namespace ncferry::translog {

// `ncferry log`: a header and one row per record (start UTC, operation, NC, remote path, bytes,
// "ok" or the result), aligned and at most 100 columns wide. Made in two passes, so a log of
// any size is shown without holding it: every record shown is measured first, then each row is
// made on its own.
class LogTable {
  public:
    LogTable();
    void Measure(const Record& record);
    // The header line; empty when nothing was measured.
    std::string Header();
    std::string Row(const Record& record);

  private:
    void Layout();
    static constexpr std::size_t kColumns = 6;
    std::array<std::size_t, kColumns> width_{};
    bool measured_ = false;
    bool laidOut_ = false;
};

// The table of `records` at once; empty for no records.
std::string FormatTable(const std::vector<Record>& records);

}  // namespace ncferry::translog
