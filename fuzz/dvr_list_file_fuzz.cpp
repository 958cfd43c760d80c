// Fuzz target for the DVR list file "Dvr.ini": any bytes as the file, read
// from disk; then the same bytes as the start of the file's 50,320-byte image
// (the rest zero, so that short inputs reach the entries too), normalised as
// the list window does it, every entry taken out, the
// passwords put back and the image made for saving. Nothing may read or write
// outside the record, and a normalised list must stay within its table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "core/dvr_list_file.h"

namespace {

using namespace vistrel;

void Check(bool holds) {
    if (!holds) std::abort();
}

// The input as a file: one in-memory file for the whole run, rewritten each time.
void Read_As_File(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("Dvr.ini", 0);
    if (fd < 0) return;
    if (ftruncate(fd, 0) != 0) return;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
    static DVR_SETUP_ALL_STRUCT_H read;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Dvr_File_Read result = Read_Dvr_File(path, read);
    Check((result == Dvr_File_Read::Loaded) == (size >= kDvrListBytes));
    if (result != Dvr_File_Read::Loaded) Check(Dvr_Entry_Count(read) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Read_As_File(data, size);
    static DVR_SETUP_ALL_STRUCT_H list;
    static DVR_SETUP_ALL_STRUCT_H saved;
    std::memset(list.bytes, 0, kDvrListBytes);
    if (size != 0) std::memcpy(list.bytes, data, size < kDvrListBytes ? size : kDvrListBytes);

    Normalise_Dvr_List(list);
    const int count = Dvr_Entry_Count(list);
    Check(count >= 0 && count <= kDvrMaxEntries);
    const int32_t row = Dvr_Selected_Row(list);
    Check(row >= -1 && row < count);
    for (int i = 0; i < count; ++i) {
        DVR_Entry entry = Get_Dvr_Entry(list, i);
        Check(entry.name.size() < kEntryTextField && entry.password.size() < kEntryTextField);
        if (Is_Local_Disk_Entry(entry)) continue;
        // A password from the credential store goes back into the entry.
        if (entry.password.empty()) entry.password = entry.user_id + entry.name;
        Put_Dvr_Entry(list, i, entry);
        const DVR_Entry again = Get_Dvr_Entry(list, i);
        Check(again.name == entry.name && again.port == entry.port);
    }
    saved = Dvr_File_Image(list);
    Check(!Dvr_Entries_Differ(list, list));
    if (count > 0) Remove_Dvr_Entry(saved, count - 1);
    Cut_Entry_Text(Get_Dvr_Entry(list, 0).name + Get_Dvr_Entry(list, count).address);
    return 0;
}
