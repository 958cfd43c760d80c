// Writes backup movies in a test: recorder units made by the simulated
// recorder's encoder (frame head + slices in the recorder's form), fed to
// the writer as the backup download does, and the checks a real player
// makes of the file (ffprobe, ffmpeg).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "movie/qt_format.h"

namespace vistrel::testing {

// A fresh empty folder `name` in this run's temporary folder, removed with it
// when the program ends.
std::filesystem::path Movie_Temp_Dir(const std::string& name);

// Creates `path` empty, as the download does before the writer starts.
bool Create_Empty(const std::filesystem::path& path);

struct Recording {
    int width = 704, height = 480, fps = 30;
    uint32_t start = 0;     // first second recorded
    uint32_t seconds = 3;   // seconds of recording
    uint32_t gap_from = 0;  // seconds [gap_from, gap_to) are not recorded
    uint32_t gap_to = 0;
    bool audio = false;  // one 1 088-byte audio unit after each 10th frame
    uint32_t stamp_corr = 0;
    uint8_t aspect_code = 0;
    int key_interval = 0;     // 0: one key frame a second
    uint32_t pad_blocks = 0;  // video units shorter than this are padded to it
};

// Feeds the recording to `w` unit by unit (fit check, then the write) and
// finishes the file. Returns the number of units the writer refused (-1).
int Write_Recording(QT_Writer& w, const Recording& r);

// A 32-byte head + data unit of `blocks` 64-byte blocks.
std::vector<uint8_t> Make_Unit(uint32_t kind, uint32_t stamp, uint32_t frame_no, bool key,
                               uint32_t blocks, uint8_t width_mb = 44, uint8_t height_mb = 30);

// `command` run by the shell: its standard output and error, and its status.
struct Run_Result {
    int status = -1;
    std::string output;
};
Run_Result Run(const std::string& command);

// ffprobe's flat report of streams and format ("streams.stream.0.codec_name=...").
std::string Probe(const std::filesystem::path& file);
// The value of a key of the flat report, without quotes; empty if absent.
std::string Probe_Value(const std::string& report, const std::string& key);

std::vector<uint8_t> Read_File(const std::filesystem::path& file);

}  // namespace vistrel::testing
