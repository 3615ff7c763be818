// The device table: one IPv4 address text per NC device ID and the stored link mode, the
// in-memory image of IpAddr.dat (101 entries of 40 bytes, nothing added).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ncferry::devices {

inline constexpr int kDeviceCount = 101;  // IDs 0..100; entry 0 holds the stored link mode
inline constexpr std::size_t kEntrySize = 40;
inline constexpr std::size_t kEntryTextMax = kEntrySize - 1;  // 39 characters and a zero
inline constexpr std::size_t kTableSize = kDeviceCount * kEntrySize;  // 4,040
inline constexpr const char* kDeviceTableFile = "IpAddr.dat";

inline constexpr std::string_view kLoadErrorText =
    "Can't perform one of the following file operations: Open, Seek, Read, Close.";
inline constexpr std::string_view kLoadErrorCaption = "File Error";
inline constexpr std::string_view kSaveErrorText = "Open File Error";

using DeviceEntry = std::array<char, kEntrySize>;

struct DeviceTable {
    std::array<DeviceEntry, kDeviceCount> entries{};

    // Entry 0, byte 0: 0 Com, 1 Net, anything else neither.
    std::uint8_t StoredLinkMode() const { return static_cast<std::uint8_t>(entries[0][0]); }
    void SetStoredLinkMode(std::uint8_t mode) { entries[0][0] = static_cast<char>(mode); }

    // The entry's text up to its zero; an entry without one gives its first 39 bytes.
    // IDs outside 0..100 give the empty text.
    std::string EntryText(int id) const;
    // Writes text and its zero into entry `id` (1..100). Refuses (false, entry untouched) an
    // ID outside 1..100 or a text longer than 39 bytes.
    bool SetEntryText(int id, std::string_view text);

    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(entries.data()); }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(entries.data()); }
};
static_assert(sizeof(DeviceTable) == kTableSize);

// Fills the table from the file, as far as the file reaches (at most 4,040 bytes). False when
// the file cannot be opened, sought, read or closed; the caller shows kLoadErrorText with
// kLoadErrorCaption. The table keeps what it held for the bytes not read.
bool LoadDeviceTable(DeviceTable& table, const std::string& path = kDeviceTableFile);
// The table from a file's bytes: as many as the file holds, up to the table's size; what lies
// beyond stays as it was.
void LoadDeviceTableImage(DeviceTable& table, std::span<const std::uint8_t> image);

// Writes the 4,040 bytes at the start of the existing file, never creating or shortening it.
// False when it cannot be opened for writing; the caller shows kSaveErrorText.
bool SaveDeviceTable(const DeviceTable& table, const std::string& path = kDeviceTableFile);

}  // namespace ncferry::devices
