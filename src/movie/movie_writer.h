// The seam between the backup download and the movie container it writes:
// the download decides which unit goes into which file and when a file ends;
// a writer lays the units out in its container. The QuickTime writer is the
// one there is (qt_movie_writer.h); another container is another class
// behind this interface, chosen where Movie_State makes its writer.
#pragma once

#include <cstdint>
#include <string>

#include "media/frame_head.h"
#include "movie/watermark_key.h"

namespace vistrel {

// Seconds past the end of the range a unit is still taken.
constexpr uint32_t kMovieEndGrace = 5;

// A new file of the download: created empty under `file_name`, for the
// range `start` to `end` (recorder stamps), with the recorder's mark record
// (160 bytes, or null) and the key the mark's codes are made with.
struct Movie_File_Open {
    const char* file_name = nullptr;
    uint32_t start = 0;
    uint32_t end = 0;
    const uint8_t* mark = nullptr;
    RSA_Var_STRUCT_H key;
};

// Whether a unit still goes into the file being written.
enum class Movie_Fit {
    kFits,
    kFileFull,    // the file holds all the video it may: the next key frame opens another
    kSizeChange,  // the picture size changed: the next key frame opens another
    kNoRoom,      // a table is full or the unit is past the end: the download ends
};

// What the download reads of the file being written.
struct Movie_File_Figures {
    bool head_written = false;     // the first key frame set the picture size
    bool picture_written = false;  // a video sample is in the file
    bool sound_written = false;
    uint32_t end = 0;         // the range's end, as corrected
    uint32_t last_stamp = 0;  // the last picture's stamp and frame number
    uint32_t last_frame = 0;
    uint32_t sound_lost = 0;        // sound units the file could not take
    uint32_t sound_bad_length = 0;  // sound units that claimed more than they brought
};

// What became of a file whose write failed.
struct Movie_Failed_File {
    std::string name;       // the file, under its partial name
    std::string why;        // the system's reason
    bool repaired = false;  // finished with the footage up to `last_time`
    std::string repaired_name;
    uint32_t last_time = 0;
};

class Movie_Writer {
public:
    virtual ~Movie_Writer() = default;

    // Starts a new file (the last one is closed).
    virtual void Open(const Movie_File_Open& file) = 0;
    // Moves the range `correction` seconds earlier: the recorder's stamps of
    // this download are that far behind the wall clock.
    virtual void Correct_Times(uint32_t correction) = 0;
    // Whether a unit of head `head` fits the file; and whether a picture at
    // the end fits its tables with the gap before it.
    virtual Movie_Fit Fit(const H_File_Head_rec_H& head) = 0;
    virtual bool Picture_Fits(const H_File_Head_rec_H& head) const = 0;
    // A unit stamped past the end's grace, left out: noted in the file.
    virtual void Note_Past_End(uint32_t stamp) = 0;

    // The offset (0 or 0x80) added to each 8-bit sound sample from now on.
    virtual void Set_Sound_Offset(uint32_t offset) = 0;
    // Adds a video unit group (frame heads and data, `len` bytes; the data is
    // changed in place), with the time text of every new second it begins.
    // -1: not written (the file waits for a key frame), 0: the group reaches
    // the end of the range, else written.
    virtual int32_t Add_Video(uint8_t* group, uint32_t len) = 0;
    // Adds a sound unit, with the same results.
    virtual int32_t Add_Sound(uint8_t* unit, uint32_t len) = 0;

    // Ends the file: its index, mark and padding. False when a write failed.
    virtual bool Finish() = 0;
    // After a failed write: finishes what the disk allows and says how.
    virtual Movie_Failed_File Fail() = 0;
    // No file is open any more.
    virtual void Close() = 0;

    virtual bool Is_Open() const = 0;
    virtual bool Write_Failed() const = 0;
    virtual const std::string& File_Name() const = 0;
    virtual Movie_File_Figures Figures() const = 0;
};

}  // namespace vistrel
