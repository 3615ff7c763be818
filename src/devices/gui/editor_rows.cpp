/*
 * Converts between the device table's GBK entries and the editor's UTF-8 rows, in both directions.
 * The ID in decimal is the link between the two, so rows may stand in whatever order. Entry 0
 * holds the link mode, which is why the loops start at 1.
 */
#include "devices/gui/editor_rows.h"

#include <algorithm>

#include "app/gbk_text.h"
#include "fileservice/gbk.h"

namespace ncferry::devices {

namespace {

auto FindKey(std::vector<EditorRow>& rows, const std::string& key) {
    return std::find_if(rows.begin(), rows.end(), [&](const EditorRow& r) { return r.key == key; });
}

const EditorRow* FindKey(const std::vector<EditorRow>& rows, const std::string& key) {
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const EditorRow& r) { return r.key == key; });
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace

void RowsFollowTable(const DeviceTable& table, std::vector<EditorRow>& rows) {
    for (int id = 1; id < kDeviceCount; ++id) {
        const std::string key = std::to_string(id);
        const std::string text = table.EntryText(id);
        auto row = FindKey(rows, key);
        if (!text.empty()) {
            const std::string shown = app::GbkDisplayText(text);
            if (row != rows.end()) {
                row->value = shown;
            } else {
                // push_back and erase invalidate iterators, so the row is looked up afresh for the
                // next ID.
                rows.push_back({key, shown});
            }
        } else if (row != rows.end()) {
            rows.erase(row);
        }
    }
}

std::vector<int> TableFollowsRows(const std::vector<EditorRow>& rows, DeviceTable& table) {
    std::vector<int> altered;
    for (int id = 1; id < kDeviceCount; ++id) {
        const EditorRow* row = FindKey(rows, std::to_string(id));
        const std::string value = row ? row->value : std::string();
        const std::string current = table.EntryText(id);
        // Compared in shown form, so bytes that would not survive the trip to UTF-8 and back stay
        // as they are in an untouched row. An empty entry goes on to be written.
        if (!current.empty() && value == app::GbkDisplayText(current)) continue;
        std::optional<std::string> gbk = fileservice::Utf8ToGbk(value);
        if (!gbk) {
            altered.push_back(id);
            continue;
        }
        if (gbk->size() > kEntryTextMax) {
            // Twenty two-byte characters make 40 bytes; a plain cut at 39 would split the last, so
            // 38 are kept.
            gbk->resize(
                fileservice::GbkWholeCharsPrefix(std::string_view(*gbk).substr(0, kEntryTextMax)));
            altered.push_back(id);
        }
        table.SetEntryText(id, *gbk);
    }
    return altered;
}

bool FitsEntry(const std::string& value) {
    const std::optional<std::string> gbk = fileservice::Utf8ToGbk(value);
    return gbk && gbk->size() <= kEntryTextMax;
}

}  // namespace ncferry::devices
