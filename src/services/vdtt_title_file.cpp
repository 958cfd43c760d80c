// The title file: a 16-byte header ("VDTT", version 0x1000003, five records)
// and the records of areas 16, 1, 2, 3 and 4, each an 8-byte head (record
// length, area number) and the area's bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/services_state.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

namespace {

// The order in which Save writes the records, the same as VDTT_Next_Area follows in a transfer.
// Load does not depend on it.
constexpr uint32_t kFileAreas[kTitleFileRecords] = {kVdttAreaTitles, 1, 2, 3, 4};

// Gives the error paths one form: sets the message only if the caller wants it, and returns the -1
// to pass on.
int32_t Fail(const char** why, const char* text) {
    if (why != nullptr) *why = text;
    return -1;
}

// The data length an area's record must have, or 0 for an area the file
// does not carry (its record is skipped).
uint32_t Record_Data_Size(uint32_t area) {
    // 0 can serve as the mark for an unknown area because no known area is empty.
    if (area == kVdttAreaTitles) return kTitleDataSize;
    if (area >= 1 && area <= kTitleSizeClasses) return Title_Set_Bytes(static_cast<int>(area) - 1);
    return 0;
}

// Closes the file on every way out of Video_Title_Load_File, its early error returns included. The
// null test covers a failed open.
struct File_Closer {
    std::FILE* f;
    ~File_Closer() {
        if (f != nullptr) std::fclose(f);
    }
};

}  // namespace

int32_t Video_Title_Save_File(VDTT_PIVOT_STRUCT_H& state, const char* path, const char** why) {
    if (path == nullptr || *path == '\0') return Fail(why, "no file name");
    // The whole image is built in memory first, so the disk is touched only once the content is
    // complete.
    std::vector<uint8_t> file(kTitleFileSize, 0);
    uint8_t* p = file.data();
    const auto head = fixed_bytes<kTitleFileHeadSize>(p);
    put_u32le<kTitleFileLengthAt>(head, kTitleFileSize);
    std::memcpy(p + kTitleFileTagAt, "VDTT", 4);
    put_u32le<kTitleFileVersionAt>(head, kTitleFileVersion);
    put_u32le<kTitleFileCountAt>(head, kTitleFileRecords);
    p += kTitleFileHeadSize;
    for (uint32_t area : kFileAreas) {
        const std::span<uint8_t> bytes = VDTT_Area(state, area);
        // The stored length includes the record's own 8-byte head: the titles record says 1168 for
        // 1160 bytes of data.
        put_u32le(p, static_cast<uint32_t>(bytes.size()) + kTitleRecordHeadSize);
        put_u32le(p + 4, area);
        std::memcpy(p + kTitleRecordHeadSize, bytes.data(), bytes.size());
        // After the five records p has advanced by 16 + 5 * 8 + 115592 = 115648 bytes, exactly the
        // size of the vector.
        p += kTitleRecordHeadSize + bytes.size();
    }
    // Written beside the file and renamed over it: a save that fails midway
    // leaves the old file as it was.
    const std::string part = std::string(path) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) return Fail(why, "the file cannot be created");
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered data, so a full disk may show only here. The file is closed even
    // after a short write, before the part file is removed.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(part.c_str());
        return Fail(why, "the file could not be written whole");
    }
    if (std::rename(part.c_str(), path) != 0) {
        std::remove(part.c_str());
        return Fail(why, "the file could not be replaced");
    }
    return 0;
}

// Walks the records, checks each head, and copies only the titles into the state. The state
// changes only once a complete titles record has been read.
int32_t Video_Title_Load_File(Services_State& e, VDTT_PIVOT_STRUCT_H& state, const char* path,
                              const char** why) {
    if (path == nullptr) return Fail(why, "no file name");
    File_Closer file{std::fopen(path, "rb")};
    if (file.f == nullptr) return Fail(why, "the file cannot be opened");
    uint8_t head_bytes[kTitleFileHeadSize];
    if (std::fread(head_bytes, 1, sizeof head_bytes, file.f) != sizeof head_bytes) {
        return Fail(why, "the file is too short for a title file");
    }
    const auto head = fixed_bytes<kTitleFileHeadSize>(static_cast<const uint8_t*>(head_bytes));
    // The tag is accepted in upper or lower case, though Save writes upper case.
    if (std::memcmp(head_bytes + kTitleFileTagAt, "VDTT", 4) != 0 &&
        std::memcmp(head_bytes + kTitleFileTagAt, "vdtt", 4) != 0) {
        return Fail(why, "the file is not a title file");
    }
    if (get_u32le<kTitleFileVersionAt>(head) != kTitleFileVersion) {
        return Fail(why, "the title file is of another version");
    }
    const uint32_t count = get_u32le<kTitleFileCountAt>(head);
    const uint32_t length = get_u32le<kTitleFileLengthAt>(head);
    uint64_t consumed = kTitleFileHeadSize;
    bool titles_taken = false;
    const char* problem = nullptr;
    uint8_t titles[kTitleDataSize];
    // Both the record count and the total length from the header bound the walk; whichever is
    // reached first ends it.
    for (uint32_t records = 0; records < count && consumed < length; ++records) {
        uint8_t record_head[kTitleRecordHeadSize];
        if (std::fread(record_head, 1, sizeof record_head, file.f) != sizeof record_head) {
            problem = "the title file is cut short";
            break;
        }
        const uint32_t record_length = get_u32le(record_head);
        const uint32_t area = get_u32le(record_head + 4);
        const uint32_t expected = Record_Data_Size(area);
        // The minimum is tested first so that the subtraction cannot wrap. Area 1 must have a
        // record length of 50184 (50176 + 8), while a record of an unknown area may have any
        // length from 8 up.
        if (record_length < kTitleRecordHeadSize ||
            (expected != 0 && record_length - kTitleRecordHeadSize != expected)) {
            problem = "the title file holds a record of the wrong size";
            break;
        }
        const uint32_t data_length = record_length - kTitleRecordHeadSize;
        consumed += record_length;
        if (area != kVdttAreaTitles) {
            // The bitmaps are rebuilt from the titles, never taken from the file.
            if (std::fseek(file.f, static_cast<long>(data_length), SEEK_CUR) != 0) {
                problem = "the title file is cut short";
                break;
            }
            continue;
        }
        // Read into a local buffer, so a record cut short leaves the titles in use untouched.
        if (std::fread(titles, 1, kTitleDataSize, file.f) != kTitleDataSize) {
            problem = "the title file is cut short";
            break;
        }
        // If the file holds more than one titles record, the last one read whole wins.
        std::memcpy(state.title_data, titles, kTitleDataSize);
        titles_taken = true;
    }
    // A problem met after the titles were read is not reported: a file with good titles and a
    // damaged bitmap record still loads. Without titles, the first problem found is the reason
    // given.
    if (!titles_taken) return Fail(why, problem != nullptr ? problem : "the file holds no titles");
    // File text may lack a terminating NUL, so this must run before the titles are used as
    // strings.
    set_Title_Text(e, state);
    return 0;
}

}  // namespace vistrel
