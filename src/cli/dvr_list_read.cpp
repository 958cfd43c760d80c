#include "cli/dvr_list_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/bytes.h"

namespace vistrel::cli {

namespace {

constexpr size_t kListBytes = 50320;
constexpr size_t kEntryBytes = 392;
constexpr size_t kEntriesAt = 12;
constexpr int kMaxEntries = 128;
constexpr uint32_t kMarkerPlain = 0x13F6B126;
constexpr uint32_t kMarkerLocalDisk = 0x1440A79A;

// A NUL-terminated text of a 64-byte field; one that fills it is cut at 63.
std::string Field_Text(const uint8_t* field) {
    const void* nul = std::memchr(field, 0, 63);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : 63;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

std::vector<Listed_Recorder> Read_Dvr_List(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return {};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < kListBytes) {
        error = path + " is not a DVR list (" + std::to_string(bytes.size()) + " bytes, not " +
                std::to_string(kListBytes) + ")";
        return {};
    }
    const uint32_t marker = get_u32le(bytes.data());
    if (marker != kMarkerPlain && marker != kMarkerLocalDisk) {
        error = path + " is not a DVR list (unknown marker)";
        return {};
    }
    const int count = std::clamp(get_i32le(bytes.data() + 8) - 2, 0, kMaxEntries);
    std::vector<Listed_Recorder> list;
    // The local-disk entry, when it leads, is no recorder to connect to.
    for (int i = marker == kMarkerLocalDisk ? 1 : 0; i < count; ++i) {
        const uint8_t* entry = bytes.data() + kEntriesAt + size_t(i) * kEntryBytes;
        Listed_Recorder r;
        r.name = Field_Text(entry + 4);
        r.address = Field_Text(entry + 68);
        r.port = get_u32le(entry + 132);
        r.user_id = Field_Text(entry + 136);
        list.push_back(std::move(r));
    }
    error.clear();
    return list;
}

}  // namespace vistrel::cli
