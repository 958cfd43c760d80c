// The DVR list file "Dvr.ini": a fixed 50,320-byte image of the list record,
// kept in memory byte for byte as it is on disk. Integers are little-endian.
//
//   0      marker: 0x13F6B126 plain list, 0x1440A79A list led by the local-disk entry
//   8      count word: entries + 2 (2 = empty)
//   12     128 entries of 392 bytes
//   50188  selected row of the list window (-1 or 0 .. entries - 1)
//
// Entry: 4 display name[64], 68 address[64], 132 port (u32), 136 user id[64],
// 200 password[64]; the other bytes are not used and are kept as they are.
//
// The window keeps the list (reads, edits, writes it); the command-line client only reads it
// (Read_Dvr_Entries). Both find an entry's password in the Secret Service under Credential_Key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

constexpr size_t kDvrListBytes = 50320;
constexpr size_t kDvrEntryBytes = 392;
constexpr int kDvrMaxEntries = 128;
constexpr uint32_t kDvrMarkerPlain = 0x13F6B126;
constexpr uint32_t kDvrMarkerLocalDisk = 0x1440A79A;

constexpr size_t kDvrOffMarker = 0;
constexpr size_t kDvrOffCount = 8;
constexpr size_t kDvrOffEntries = 12;
constexpr size_t kDvrOffSelectedRow = 50188;

constexpr size_t kEntryOffName = 4;
constexpr size_t kEntryOffAddress = 68;
constexpr size_t kEntryOffPort = 132;
constexpr size_t kEntryOffUserId = 136;
constexpr size_t kEntryOffPassword = 200;
constexpr size_t kEntryTextField = 64;  // NUL-terminated, at most 63 bytes of text

static_assert(kDvrOffEntries + kDvrMaxEntries * kDvrEntryBytes == kDvrOffSelectedRow);
static_assert(kDvrOffSelectedRow + 4 + 128 == kDvrListBytes);
static_assert(kEntryOffPassword + kEntryTextField + 128 == kDvrEntryBytes);

// The local-disk pseudo entry: display name and user id "HDD_Reader", address
// "127.0.0.1", port 0 and this marker in its password field. Recognised here only.
constexpr const char kLocalDiskName[] = "HDD_Reader";
constexpr const char kLocalDiskAddress[] = "127.0.0.1";
constexpr const char kLocalDiskMarker[] = "0x5EC0D15C";

struct DVR_SETUP_ALL_STRUCT_H {
    uint8_t bytes[kDvrListBytes] = {};
};
static_assert(sizeof(DVR_SETUP_ALL_STRUCT_H) == kDvrListBytes);

// One entry, decoded. Texts hold at most 63 bytes.
struct DVR_Entry {
    std::string name;
    std::string address;
    uint32_t port = 0;
    std::string user_id;
    std::string password;
    bool operator==(const DVR_Entry&) const = default;
};

uint32_t Dvr_Marker(const DVR_SETUP_ALL_STRUCT_H& list);
int32_t Dvr_Count_Word(const DVR_SETUP_ALL_STRUCT_H& list);
void Set_Dvr_Count_Word(DVR_SETUP_ALL_STRUCT_H& list, int32_t count_word);
// Entries in use: the count word less 2, kept within 0 .. 128.
int Dvr_Entry_Count(const DVR_SETUP_ALL_STRUCT_H& list);
int32_t Dvr_Selected_Row(const DVR_SETUP_ALL_STRUCT_H& list);
void Set_Dvr_Selected_Row(DVR_SETUP_ALL_STRUCT_H& list, int32_t row);

// Entry `index` (0 .. 127); an index outside gives an empty entry / does nothing.
DVR_Entry Get_Dvr_Entry(const DVR_SETUP_ALL_STRUCT_H& list, int index);
void Put_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index, const DVR_Entry& entry);
void Clear_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index);
// Moves the entries after `index` up one place and clears the last one.
void Remove_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index);

// The empty list: plain marker, count word 2, selected row -1, zeros elsewhere.
void Empty_Dvr_List(DVR_SETUP_ALL_STRUCT_H& list);
// True when the two entry tables differ in any byte.
bool Dvr_Entries_Differ(const DVR_SETUP_ALL_STRUCT_H& a, const DVR_SETUP_ALL_STRUCT_H& b);

bool Is_Local_Disk_Entry(const DVR_Entry& entry);
// The bytes that go to the file: the list with every password field zeroed
// (the local-disk entry keeps its marker, which is no secret).
DVR_SETUP_ALL_STRUCT_H Dvr_File_Image(const DVR_SETUP_ALL_STRUCT_H& list);
// Cuts `text` to at most 63 bytes without splitting a UTF-8 character.
std::string Cut_Entry_Text(const std::string& text);

// Normalises a record just read: a list led by the local-disk entry drops that
// entry and becomes a plain list (returns true: it must be saved); a foreign
// marker resets the record to the empty list; the count word is at least 2.
bool Normalise_Dvr_List(DVR_SETUP_ALL_STRUCT_H& list);

enum class Dvr_File_Read { Loaded, Missing, Unreadable };
// Reads the whole file. A file shorter than 50,320 bytes reads as Unreadable
// (the record is left as the empty list).
Dvr_File_Read Read_Dvr_File(const std::string& path, DVR_SETUP_ALL_STRUCT_H& list);
// Writes all 50,320 bytes to a new file beside `path`, flushes it and renames
// it over `path`, so the old list stays whole until the new one is complete.
// On failure `error` says why and the old file is untouched.
bool Write_Dvr_File(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& list,
                    std::string& error);

// The entries of the list at `path` for a reader that does not keep the list: the local-disk
// entry left out, the passwords empty, the file untouched. Empty `error` on success, else why
// the file cannot be read as a list (it cannot be opened, is shorter than a list, or carries a
// foreign marker).
std::vector<DVR_Entry> Read_Dvr_Entries(const std::string& path, std::string& error);

// The key under which the Secret Service keeps an entry's password:
// "<user id>@<address>:<port>/<display name>".
std::string Credential_Key(const DVR_Entry& entry);

}  // namespace vistrel
