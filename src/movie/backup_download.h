// The backup download: the recorder streams one camera's recording in backup
// download mode, this step takes every unit the player assembles instead of
// the player showing it, and feeds the movie writer, splits the recording into files of at most
// 1 200 s (and at a change of picture size), shows key frames as a preview and
// keeps the progress. A stop, a change of use mode, 15 s without a unit or a
// full table finish the file being written, so no file is left without its
// moov. Each file is written as "NAME.partial.mov" and renamed "NAME.mov" once
// finished; a failed write ends the download, and the file is repaired where
// the disk allows, else left under its partial name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct Movie_State;
struct PLAY_PIVOT_STRUCT_H;
struct ICMD_PIVOT_STRUCT_H;

constexpr uint32_t kBackupPathSize = 1024;
constexpr uint32_t kBackupCacheSize = 4 * 1024 * 1024;
constexpr uint32_t kBackupCacheEntries = 255;
constexpr uint32_t kBackupCalibrationUnits = 3;
constexpr uint32_t kBackupSilenceMs = 15000;   // no unit for this long ends the download
constexpr uint32_t kBackupLostMs = 1000;       // nor for this long once the connection is gone
constexpr uint32_t kBackupMarkWaitS = 10;      // the mark data is awaited this long
constexpr uint32_t kBackupSoundTailMs = 1000;  // the last pictures' sound, awaited after the end
// A unit stamped this far before the start (or past the end's 5-s grace)
// is none of the range's; this many of them in a row end the download.
constexpr uint32_t kBackupFarBeforeS = 60;
constexpr uint32_t kBackupOutsideRunMax = 250;
constexpr uint32_t kBackupMaxCamera = 15;

enum Backup_State : int32_t {
    kBackupIdle = 0,
    kBackupStart = 1,
    kBackupWriting = 2,
    kBackupFinishFile = 3,
    kBackupAfterFile = 4,
    kBackupPreview = 5,
    kBackupOpenFile = 6,
    kBackupCalibrate = 7,
};

struct PLAY_BU_PIVOT_STRUCT_H {
    int32_t state = kBackupIdle;
    uint64_t last_activity = 0;  // wall-clock ms when a unit last arrived
    uint32_t spare = 0;
    int32_t file_counter = 0;
    char path[kBackupPathSize + 1] = {};
    char file_name[kBackupPathSize + 16] = {};      // written under its partial name
    char complete_name[kBackupPathSize + 16] = {};  // the name it takes once finished
};

// The first units of a file, held until the stamp correction is known.
struct BACKUP_CACHE_LIST_STRUCT_H {
    uint32_t count = 0;
    uint32_t used = 0;
    uint32_t size = kBackupCacheSize;
    uint8_t* storage = nullptr;
    uint32_t len[kBackupCacheEntries] = {};
    uint32_t pos[kBackupCacheEntries] = {};
    uint32_t video_units = 0;
};

// How a download went, for the window and the command-line tool: every file
// completed, and the reason it ended early.
struct Backup_Outcome {
    std::vector<std::string> files;  // complete files, in order
    std::string error;               // empty unless the download failed
    std::string partial_file;        // a file left incomplete, under its partial name
    std::string ended_early;         // why it ended before its end time, the files complete
    uint32_t recording_end = 0;      // the recorder said the recording ends here, before the end
    int32_t downloads_ended = 0;     // raised each time a download ends

    // Faults of the recorder's data, each left out or mended and counted:
    // the files are complete, but not all that was sent could go in them.
    uint32_t stamps_outside = 0;        // units stamped far outside the range, left out
    uint32_t first_outside = 0;         // the first such stamp
    uint32_t outside_run = 0;           // such units in a row, up to the last one
    uint32_t pictures_undecodable = 0;  // key frames the decoder could not decode
    uint32_t sound_lost = 0;            // sound units the files could not take
    uint32_t sound_bad_length = 0;      // sound units that claimed more than they brought
};

// The faults of a download in one line ("" when there were none).
std::string Backup_Faults(const Backup_Outcome& o);

// Once per service tick, after the player's routine: in backup download,
// takes the units the player has, each one as the player's step leaves it
// in the decode buffer, the pictures first, then the sound.
void Backup_Download_Step(Movie_State& e);
// The backup step on the unit waiting in the player's decode buffer (if
// any); 1 ends the tick's steps (a unit still waits, or the step waits for a
// file to open or close), 0 lets the player take the next unit.
int INet_BackUp_Data(Movie_State& e, PLAY_PIVOT_STRUCT_H& player);
// Sets the backup state. A change to idle while a file is being written
// finishes that file first.
void INet_Backup_State_Change(Movie_State& e, PLAY_PIVOT_STRUCT_H* player, int32_t state);
// A download into `path` starts: path copied, file counter and size-change
// offset back to 0, nothing left of an earlier outcome.
void INet_BackUp_Prepare(Movie_State& e, const char* path);
// The panel's progress of an active download, 0 to 100.
void BU_Percent_Adject(Movie_State& e, ICMD_PIVOT_STRUCT_H& state);
// The correction chosen from the first three video units' stamp_corr.
uint32_t Backup_Calibration(uint32_t a, uint32_t b, uint32_t d);
// The writer's start stamp of a file: counter and size-change offset.
uint32_t Backup_File_Start(uint32_t backup_start, int32_t file_counter, uint32_t vsize_change);
// The name of file `counter` of a download into `path` ("x.mov", "x(1).mov");
// empty when the path does not end in ".mov". A name made by
// Get_Backup_FileName takes the date and time of `start_stamp` (when not 0),
// so that each file is named after its own start.
std::string Backup_File_Name(const char* path, int32_t counter, uint32_t start_stamp = 0);

}  // namespace vistrel
