/*
 * Supplies the movie tests with recorder units, finished movies and readings of those movies by
 * outside tools. Write_Recording takes encoded pictures from the simulated recorder, patches their
 * frame heads, and passes each through check_file_size_one and Frame_Data_Adjust before
 * QT_Finish_File ends the movie. It does not open anything, so the caller must have set up the
 * writer with INet_BackUp_Init first. Make_Unit builds single units with a proper head and almost
 * no content, which also serve as the recording's sound. Probe and Probe_Value turn a finished
 * file into text that a test can compare.
 */
#include "movie/movie_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/bytes.h"
#include "media/frame_head.h"
#include "movie/qt_samples.h"
#include "sim/video/live_video.h"
#include "temp_folder.h"

namespace vistrel::testing {

std::filesystem::path Movie_Temp_Dir(const std::string& name) {
    // One folder serves the whole process; clearing the subfolder below lets a name be used twice
    // and still start empty.
    static const Temp_Folder run("vistrel_movie");
    const auto dir = run.path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool Create_Empty(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

std::vector<uint8_t> Make_Unit(uint32_t kind, uint32_t stamp, uint32_t frame_no, bool key,
                               uint32_t blocks, uint8_t width_mb, uint8_t height_mb) {
    // `blocks` must be at least 1, because the head and the slice start are written without a size
    // check.
    std::vector<uint8_t> unit(size_t(blocks) * 64, 0);
    H_File_Head_rec_H h;
    h.marker = kFrameHeadMarker;
    h.stamp = stamp;
    // Only the low eight bits of the frame number are kept, so frame 300 is stored as 44.
    h.kind_word = (kind << 30) | (frame_no & 0xFF);
    h.height_mb = kind == kUnitKindVideo ? height_mb : 0;
    h.width_mb = kind == kUnitKindVideo ? width_mb : 0;
    h.type_byte = key ? 0 : 0x10;
    h.len_word = blocks << 16;
    Write_FHead_Rec(h, fixed_bytes<kFrameHeadSize>(unit.data()));
    if (kind == kUnitKindVideo) {
        // The slice follows the 32-byte head and this 4-byte length: 4 blocks give 256 - 36 = 220
        // bytes, up to the unit's end.
        put_u32be(unit.data() + 32, blocks * 64 - 36);
        unit[36] = key ? 0x65 : 0x41;
        put_u16be(unit.data() + 37, 0x9A01);
    }
    return unit;
}

int Write_Recording(QT_Writer& w, const Recording& r) {
    sim::Live_Video_Options o;
    o.format = {r.width, r.height, r.fps};
    o.channels = 4;
    o.key_interval = r.key_interval ? r.key_interval : r.fps;
    o.stream = sim::Stream_Kind::Playback;
    o.aspect_code = r.aspect_code;
    sim::Live_Video video(o);
    video.Set_View(0, 0, 1);
    int refused = 0;
    std::vector<uint8_t> unit;
    for (uint32_t s = 0; s < r.seconds; ++s) {
        const bool in_gap = s >= r.gap_from && s < r.gap_to;
        if (in_gap) {
            // The pictures of the gap are never made, so the first one after it must not depend on
            // an earlier picture.
            video.Force_Key_Frame();
            continue;
        }
        for (int f = 0; f < r.fps; ++f) {
            const std::vector<uint8_t>& made = video.Next_Unit(r.start + s, uint32_t(f));
            unit = made;
            put_u32le(unit.data() + kFHeadStampCorrAt, r.stamp_corr);
            if (unit.size() < size_t(r.pad_blocks) * 64) {
                unit.resize(size_t(r.pad_blocks) * 64, 0);
                const uint32_t len_word = get_u32le(unit.data() + kFHeadLenWordAt);
                // The block count sits in the upper half and must match the padded size before the
                // head is read below.
                put_u32le(unit.data() + kFHeadLenWordAt,
                          (len_word & 0xFFFF) | (r.pad_blocks << 16));
            }
            const H_File_Head_rec_H head = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(unit.data()));
            // A 1, which asks for a new file, counts as refused here too, since this loop writes a
            // single file.
            if (check_file_size_one(w, head) != 0) {
                ++refused;
                continue;
            }
            if (Frame_Data_Adjust(w, unit.data(), uint32_t(unit.size())) < 0) ++refused;
            if (r.audio && f % 10 == 9) {
                std::vector<uint8_t> a =
                    Make_Unit(kUnitKindAudio, r.start + s, uint32_t(f), false, 17);
                // A square wave: the sign flips every 16 bytes, that is, every 8 samples.
                for (size_t i = 32; i + 1 < a.size(); i += 2) {
                    put_u16le(a.data() + i, uint16_t(int16_t(8000 * ((i / 16) % 2 ? 1 : -1))));
                }
                Frame_Data_Adjust(w, a.data(), uint32_t(a.size()));
            }
        }
    }
    QT_Finish_File(w);
    return refused;
}

Run_Result Run(const std::string& command) {
    Run_Result r;
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

std::string Probe(const std::filesystem::path& file) {
    return Run("ffprobe -v error -show_streams -show_format -of flat '" + file.string() + "'")
        .output;
}

std::string Probe_Value(const std::string& report, const std::string& key) {
    const std::string needle = key + "=";
    size_t at = 0;
    while ((at = report.find(needle, at)) != std::string::npos) {
        // Only a match at the start of a line counts, so "width" does not stop at "coded_width=".
        if (at == 0 || report[at - 1] == '\n') break;
        at += needle.size();
    }
    if (at == std::string::npos) return {};
    size_t begin = at + needle.size();
    size_t end = report.find('\n', begin);
    std::string v = report.substr(begin, end - begin);
    if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

std::vector<uint8_t> Read_File(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vistrel::testing
