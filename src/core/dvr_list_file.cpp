/*
 * Works directly on the raw bytes of a list record: small accessors decode and encode the header
 * words and the entry table, so no separate parsed copy exists. Entry indexes are checked before
 * any access to the table. Loading goes through Read_Image, either into a record the caller keeps,
 * which Normalise_Dvr_List then brings into range, or into a plain vector of entries. Saving takes
 * two steps: Dvr_File_Image makes a copy without passwords, and Write_Dvr_File puts the bytes it
 * is given on disk unchanged.
 */
#include "core/dvr_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/bytes.h"

namespace vistrel {

namespace {

// Does no range check, so callers test Valid_Index first. Entry 2 starts at 12 + 2 * 392 = 796.
uint8_t* Entry_Bytes(DVR_SETUP_ALL_STRUCT_H& list, int index) {
    return list.bytes + kDvrOffEntries + static_cast<size_t>(index) * kDvrEntryBytes;
}
const uint8_t* Entry_Bytes(const DVR_SETUP_ALL_STRUCT_H& list, int index) {
    return list.bytes + kDvrOffEntries + static_cast<size_t>(index) * kDvrEntryBytes;
}
bool Valid_Index(int index) {
    return index >= 0 && index < kDvrMaxEntries;
}

// Reads the first 50,320 bytes of the file at `path` into `image`: the bytes read, or -1 with
// errno set when the file cannot be opened.
long Read_Image(const std::string& path, DVR_SETUP_ALL_STRUCT_H& image) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    const size_t got = std::fread(image.bytes, 1, kDvrListBytes, f);
    std::fclose(f);
    return static_cast<long>(got);
}

// The length is capped at 63, so a field without a terminating NUL cannot run on into the next
// field; its 64th byte is ignored.
std::string Get_Text(const uint8_t* field) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, kEntryTextField - 1));
}
// Zeroing the whole field first removes the tail of a longer old text and leaves the terminating
// NUL, since the cut text is at most 63 bytes. Equal texts therefore give equal field bytes for
// Dvr_Entries_Differ.
void Put_Text(uint8_t* field, const std::string& text) {
    std::memset(field, 0, kEntryTextField);
    const std::string cut = Cut_Entry_Text(text);
    std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

uint32_t Dvr_Marker(const DVR_SETUP_ALL_STRUCT_H& list) {
    return get_u32le(list.bytes + kDvrOffMarker);
}
int32_t Dvr_Count_Word(const DVR_SETUP_ALL_STRUCT_H& list) {
    return get_i32le(list.bytes + kDvrOffCount);
}
void Set_Dvr_Count_Word(DVR_SETUP_ALL_STRUCT_H& list, int32_t count_word) {
    put_u32le(list.bytes + kDvrOffCount, static_cast<uint32_t>(count_word));
}
// The subtraction is done in 64 bits because the smallest count word less 2 would overflow 32. A
// count word of 5 gives 3 entries, 1 gives 0 and 200 gives 128.
int Dvr_Entry_Count(const DVR_SETUP_ALL_STRUCT_H& list) {
    const int64_t entries = int64_t{Dvr_Count_Word(list)} - 2;
    return static_cast<int>(std::clamp<int64_t>(entries, 0, kDvrMaxEntries));
}
int32_t Dvr_Selected_Row(const DVR_SETUP_ALL_STRUCT_H& list) {
    return get_i32le(list.bytes + kDvrOffSelectedRow);
}
void Set_Dvr_Selected_Row(DVR_SETUP_ALL_STRUCT_H& list, int32_t row) {
    put_u32le(list.bytes + kDvrOffSelectedRow, static_cast<uint32_t>(row));
}

DVR_Entry Get_Dvr_Entry(const DVR_SETUP_ALL_STRUCT_H& list, int index) {
    DVR_Entry entry;
    if (!Valid_Index(index)) return entry;
    const uint8_t* p = Entry_Bytes(list, index);
    entry.name = Get_Text(p + kEntryOffName);
    entry.address = Get_Text(p + kEntryOffAddress);
    entry.port = get_u32le(p + kEntryOffPort);
    entry.user_id = Get_Text(p + kEntryOffUserId);
    entry.password = Get_Text(p + kEntryOffPassword);
    return entry;
}

// Only the five known fields are written, so the entry's other bytes survive an edit.
void Put_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index, const DVR_Entry& entry) {
    if (!Valid_Index(index)) return;
    uint8_t* p = Entry_Bytes(list, index);
    Put_Text(p + kEntryOffName, entry.name);
    Put_Text(p + kEntryOffAddress, entry.address);
    put_u32le(p + kEntryOffPort, entry.port);
    Put_Text(p + kEntryOffUserId, entry.user_id);
    Put_Text(p + kEntryOffPassword, entry.password);
}

void Clear_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index) {
    if (Valid_Index(index)) std::memset(Entry_Bytes(list, index), 0, kDvrEntryBytes);
}

// Leaves the count word and selected row alone; the caller must adjust them. Index 125 moves two
// entries, 784 bytes; index 127 moves none and is just cleared.
void Remove_Dvr_Entry(DVR_SETUP_ALL_STRUCT_H& list, int index) {
    if (!Valid_Index(index)) return;
    const size_t after = static_cast<size_t>(kDvrMaxEntries - 1 - index) * kDvrEntryBytes;
    std::memmove(Entry_Bytes(list, index), Entry_Bytes(list, index + 1), after);
    Clear_Dvr_Entry(list, kDvrMaxEntries - 1);
}

void Empty_Dvr_List(DVR_SETUP_ALL_STRUCT_H& list) {
    std::memset(list.bytes, 0, kDvrListBytes);
    put_u32le(list.bytes + kDvrOffMarker, kDvrMarkerPlain);
    Set_Dvr_Count_Word(list, 2);
    Set_Dvr_Selected_Row(list, -1);
}

// Compares raw bytes over all 128 places, including those past the count. A change of marker,
// count word or selected row alone is not seen.
bool Dvr_Entries_Differ(const DVR_SETUP_ALL_STRUCT_H& a, const DVR_SETUP_ALL_STRUCT_H& b) {
    return std::memcmp(a.bytes + kDvrOffEntries, b.bytes + kDvrOffEntries,
                       kDvrMaxEntries * kDvrEntryBytes) != 0;
}

// All five fields must match, so the test fails once the password field has been cleared or if the
// port is not 0.
bool Is_Local_Disk_Entry(const DVR_Entry& entry) {
    return entry.name == kLocalDiskName && entry.user_id == kLocalDiskName &&
           entry.address == kLocalDiskAddress && entry.port == 0 &&
           entry.password == kLocalDiskMarker;
}

DVR_SETUP_ALL_STRUCT_H Dvr_File_Image(const DVR_SETUP_ALL_STRUCT_H& list) {
    DVR_SETUP_ALL_STRUCT_H image = list;
    // Goes over every place, not just those in use, so that a password left behind past the count
    // does not reach the file either. The caller's list keeps its passwords.
    for (int i = 0; i < kDvrMaxEntries; ++i) {
        if (Is_Local_Disk_Entry(Get_Dvr_Entry(list, i))) continue;
        std::memset(Entry_Bytes(image, i) + kEntryOffPassword, 0, kEntryTextField);
    }
    return image;
}

std::string Cut_Entry_Text(const std::string& text) {
    // With 62 ASCII bytes and one two-byte character, n starts at 63, where the second byte of
    // that character lies; stepping back to 62 drops the character whole.
    size_t n = std::min(text.size(), kEntryTextField - 1);
    // Step back over continuation bytes so that no character is cut in two.
    if (n < text.size()) {
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::string cut = text.substr(0, n);
    // Get_Text stops at the first NUL, so anything after one could never be read back.
    const size_t nul = cut.find('\0');
    if (nul != std::string::npos) cut.resize(nul);
    return cut;
}

bool Normalise_Dvr_List(DVR_SETUP_ALL_STRUCT_H& list) {
    bool must_save = false;
    const uint32_t marker = Dvr_Marker(list);
    if (marker == kDvrMarkerLocalDisk) {
        Remove_Dvr_Entry(list, 0);
        // Must follow the removal: with the old marker still in place, another pass would drop a
        // real entry.
        put_u32le(list.bytes + kDvrOffMarker, kDvrMarkerPlain);
        // One entry fewer, counted wide: the smallest count word must not wrap
        // round to the largest (it reads as the empty list below).
        const int64_t count_word = int64_t{Dvr_Count_Word(list)} - 1;
        Set_Dvr_Count_Word(list, static_cast<int32_t>(std::max<int64_t>(count_word, 2)));
        must_save = true;
    } else if (marker != kDvrMarkerPlain) {
        // Returns false in this case, so the caller is not told to save the emptied list over the
        // file.
        Empty_Dvr_List(list);
    }
    if (Dvr_Count_Word(list) < 2) Set_Dvr_Count_Word(list, 2);
    // A count word past the table would make every later index run off its end.
    if (Dvr_Count_Word(list) > kDvrMaxEntries + 2) Set_Dvr_Count_Word(list, kDvrMaxEntries + 2);
    // Checked last because the valid range depends on the corrected count. With a count word of 5,
    // rows 0 to 2 stand and row 3 becomes -1.
    const int32_t row = Dvr_Selected_Row(list);
    if (row < -1 || row >= Dvr_Entry_Count(list)) Set_Dvr_Selected_Row(list, -1);
    return must_save;
}

Dvr_File_Read Read_Dvr_File(const std::string& path, DVR_SETUP_ALL_STRUCT_H& list) {
    // Emptied up front so that every failure below leaves a valid empty list; the file is read
    // into a separate image, so a partial read never reaches the caller.
    Empty_Dvr_List(list);
    DVR_SETUP_ALL_STRUCT_H image;
    const long got = Read_Image(path, image);
    if (got < 0) return errno == ENOENT ? Dvr_File_Read::Missing : Dvr_File_Read::Unreadable;
    // Read_Image stops at the record size, so only a shorter file fails here; a longer one loads
    // and its extra bytes are ignored.
    if (static_cast<size_t>(got) != kDvrListBytes) return Dvr_File_Read::Unreadable;
    list = image;
    return Dvr_File_Read::Loaded;
}

bool Write_Dvr_File(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& list,
                    std::string& error) {
    // The temporary file lies in the same directory because rename cannot move a file across file
    // systems. mkstemp replaces the X's in place, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a file beside ") + path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the list has the rights of an ordinary file.
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < kDvrListBytes) {
        const ssize_t n = ::write(fd, list.bytes + done, kDvrListBytes - done);
        // An interrupted write is repeated; a partial one advances done, and the loop goes on with
        // the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Kept now because close may change errno before the message is built.
    const int write_errno = errno;
    // Flushed before the rename, or a crash could leave the new name pointing to data that never
    // reached the disk.
    const bool synced = done == kDvrListBytes && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = std::string("cannot write ") + path + ": " +
                std::strerror(done == kDvrListBytes ? errno : write_errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot replace ") + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Does not call Normalise_Dvr_List, so it deals with both markers itself. A local-disk list with
// count word 4 has entries 0 and 1, and only entry 1 is returned.
std::vector<DVR_Entry> Read_Dvr_Entries(const std::string& path, std::string& error) {
    auto image = std::make_unique<DVR_SETUP_ALL_STRUCT_H>();
    const long got = Read_Image(path, *image);
    if (got < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return {};
    }
    if (static_cast<size_t>(got) < kDvrListBytes) {
        error = path + " is not a DVR list (" + std::to_string(got) + " bytes, not " +
                std::to_string(kDvrListBytes) + ")";
        return {};
    }
    const uint32_t marker = Dvr_Marker(*image);
    if (marker != kDvrMarkerPlain && marker != kDvrMarkerLocalDisk) {
        error = path + " is not a DVR list (unknown marker)";
        return {};
    }
    std::vector<DVR_Entry> entries;
    // The local-disk entry, when it leads, is no recorder to connect to.
    for (int i = marker == kDvrMarkerLocalDisk ? 1 : 0; i < Dvr_Entry_Count(*image); ++i) {
        DVR_Entry entry = Get_Dvr_Entry(*image, i);
        entry.password.clear();
        entries.push_back(std::move(entry));
    }
    error.clear();
    return entries;
}

// Editing any of these four fields changes the key, so a password stored under the old key is no
// longer found. User u, address h, port 80 and name Gate give "u@h:80/Gate".
std::string Credential_Key(const DVR_Entry& entry) {
    return entry.user_id + "@" + entry.address + ":" + std::to_string(entry.port) + "/" +
           entry.name;
}

}  // namespace vistrel
