// The engine's verbs for the backup download: starting and stopping it, the
// key of the files' marks, the panel's key after a download, and the repair
// of a movie left without its header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Exposed as a value type: the mark's key setting (Watermark_Key) and the
// reading of it from an option or the environment (Watermark_Key_Setting).
#include "movie/watermark_key.h"

namespace vistrel {

struct Engine;
struct QT_Writer;

// Why a download did or did not start.
enum class Backup_Start {
    kStarted,
    kNotConnected,  // no connection to ask
    kNoSuchCamera,  // the recorder has fewer cameras
    kEmptyRange,    // the end is not after the start
    kPathTooLong,   // the folder and the file name are longer than the download keeps
};

struct Backup_Start_Result {
    Backup_Start outcome = Backup_Start::kNotConnected;
    std::string name;     // the first file's name ("chNN_YYYYMMDD_HHMMSS_...mov")
    std::string path;     // the folder and that name
    int32_t cameras = 0;  // the cameras the recorder has
};

// Starts the download of `camera` (index from 0) between `from` and `to`
// (recorder stamps) into movie files in `folder`, as the panel's confirmed
// backup key does: backup mode, the range, the first file named after the
// camera, the start and the time now. `folder` must exist. A refusal past the
// camera check is still told to the recorder, as the panel's is.
Backup_Start_Result Start_Backup(Engine& e, uint32_t camera, uint32_t from, uint32_t to,
                                 const std::string& folder);
// The panel's Stop: the file being written is finished, then the download ends.
void Stop_Backup(Engine& e);
// The connection is gone: the file being written is finished at once and the
// download ends with it.
void Close_Backup(Engine& e);
// Takes another key for the marks of the files written from now on.
void Set_Backup_Mark_Key(Engine& e, const Watermark_Key& key);

// The panel's backup key after a download the window has seen: one that could
// not start or failed has its key idle again; one that ended by itself says
// done. Either way the panel's other keys work again.
void Show_Backup_Not_Started(Engine& e);
void Show_Backup_Ended(Engine& e);

// What the repair of a movie file did.
struct Backup_Repair_Result {
    std::string file;                        // the file as it is named after the repair
    std::string problem;                     // why it could not be repaired, or empty
    bool complete_already = false;           // the file had its header: nothing was done
    uint32_t video_samples = 0;              // pictures and skip samples kept
    uint32_t first_time = 0, last_time = 0;  // the times of the first and last picture kept
    uint32_t sound_seconds = 0;
    uint32_t text_samples = 0;
    uint64_t cut_bytes = 0;  // media data at the end that could not be kept
};

// Rebuilds the header of backup movies left without one, from the samples in
// their media data (the mark is made from a record of zeros). One repairer
// serves any number of files: its tables are large.
class Backup_Repairer {
public:
    Backup_Repairer();
    ~Backup_Repairer();
    Backup_Repairer(const Backup_Repairer&) = delete;
    Backup_Repairer& operator=(const Backup_Repairer&) = delete;

    // True when the file plays (repaired, or complete already).
    bool Repair(const std::string& path, Backup_Repair_Result& result);

private:
    std::unique_ptr<QT_Writer> writer_;
};

}  // namespace vistrel
