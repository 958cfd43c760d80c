// Repair of a backup movie left without its moov: a download interrupted by
// a crash or a signal, or a file whose writing failed (a full disk, a file
// size limit). The media data holds all that is needed to rebuild the moov:
// every video sample carries its unit's frame head in its trailer, skip and
// text samples have a fixed form, and what lies between them is the 8-bit
// sound. The scan takes the samples from the mdat in order, the writer's
// tables are filled from them, and the writer's own finishing steps
// (diagnostic block, moov, mark, padding) complete the file in place.
//
// What cannot be recovered: a file cut before its first key frame (it holds
// no picture); a sample cut short at the end, and the sound after the last
// whole picture or text sample (the sound has no framing of its own); the
// backup mark, unless the recorder's record is given (the command-line repair
// has none: its mark is made from a record of zeros and does not verify).
#pragma once

#include <cstdint>
#include <string>

#include "movie/qt_format.h"

namespace vistrel {

struct QT_Repair_Result {
    std::string file;                          // the file as it is named after the repair
    std::string problem;                       // why it could not be repaired, or empty
    bool complete_already = false;             // the file had its moov: nothing was done
    uint32_t video_samples = 0;                // pictures and skip samples kept
    uint32_t first_stamp = 0, last_stamp = 0;  // recorder stamps of the pictures kept
    uint32_t stamp_corr = 0;
    uint32_t audio_bytes = 0;
    uint32_t text_samples = 0;
    uint64_t cut_bytes = 0;  // media data at the end that could not be kept
};

// Rebuilds the moov of the movie file `path` with the writer `w` (whose state
// and tables it replaces). `mark` is the recorder's 160-byte mark record for
// the file, or null. A file named "NAME.partial.mov" is renamed "NAME.mov"
// when that name is free. When there is no room for the moov (a full disk, a
// size limit), the last pictures are given up until it fits. Returns 0 when
// the file plays (repaired, or complete already), -1 with `problem` set.
int32_t QT_Repair_File(QT_Writer& w, const std::string& path, const uint8_t* mark,
                       QT_Repair_Result& result);

}  // namespace vistrel
