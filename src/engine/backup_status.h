// What a front end reads of the backup download: whether one runs, how far it got and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct Engine;

struct Backup_Status {
    // The download asked of the recorder (the panel's choice, or the last
    // Start_Backup): camera index from 0, and the range in the recorder's
    // local time.
    uint32_t camera = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    bool running = false;  // a download is on, from its start until its last file is finished
    bool writing = false;  // a file of it is open and takes units
    uint32_t reached = 0;  // the recorded time the download has reached
    int32_t percent = 0;   // the panel's progress bar, 0 to 100
    // The units the connection has brought so far: a caller that ticks the
    // engine itself goes on at once after a tick that brought some.
    uint32_t units_received = 0;

    // The outcome of the latest download, kept until the next one starts.
    int32_t downloads_ended = 0;     // raised each time a download ends
    std::vector<std::string> files;  // complete files, in order
    std::string error;               // empty unless the download failed
    std::string partial_file;        // a file left incomplete, under its partial name
    std::string ended_early;         // why it ended before its end time, the files complete
    uint32_t recording_end = 0;      // the recorder said the recording ends here, before `to`
    // Faults of the recorder's data, left out or mended and counted (the
    // files are complete all the same), and all of them in one line.
    uint32_t stamps_outside = 0;
    uint32_t pictures_undecodable = 0;
    uint32_t sound_lost = 0;
    uint32_t sound_bad_length = 0;
    std::string faults;  // "" when there were none
};

// Fills `status` from the engine's records.
void Read_Backup_Status(const Engine& e, Backup_Status& status);

}  // namespace vistrel
