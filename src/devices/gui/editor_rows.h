// What the device table editor shows and takes back, without the window: one row per device ID
// whose address text is not empty, key the ID in decimal, value the text as shown (UTF-8).
#pragma once

#include <string>
#include <vector>

#include "devices/device_table.h"

namespace ncferry::devices {

struct EditorRow {
    std::string key;
    std::string value;
};

// The rows follow the table: each non-empty entry sets the value of its row, appended at the
// end when missing; the row of an empty entry goes.
void RowsFollowTable(const DeviceTable& table, std::vector<EditorRow>& rows);

// The table follows the rows: entry i takes the value of the row keyed i, or the empty text
// when there is none. A value still as it was shown keeps the entry's bytes; a changed one is
// stored in GBK, cut at a character boundary to the 39 bytes an entry holds. A value GBK has
// no code for leaves its entry as it was. Entry 0 is never touched. Returns the IDs whose
// value was cut or left out.
std::vector<int> TableFollowsRows(const std::vector<EditorRow>& rows, DeviceTable& table);

// Whether a value typed into the editor fits an entry: GBK has a code for every character and
// the text takes at most 39 bytes.
bool FitsEntry(const std::string& value);

}  // namespace ncferry::devices
