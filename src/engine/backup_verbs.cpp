/*
 * Thin verbs over the download, panel and repair code, so that a front end need not touch the
 * engine's records. A start goes through the mode change, the block's range and then the status
 * change, in that order, and a refusal is explained afterwards from the same block. Repairs need
 * no engine, only the writer that each Backup_Repairer owns.
 */
#include "engine/backup_verbs.h"

#include <cstring>

#include "core/A_Function.h"
#include "engine/engine.h"
#include "movie/backup_download.h"
#include "movie/qt_format.h"
#include "movie/qt_repair.h"
#include "services/inet_control.h"
#include "skin/IE_COM.h"

namespace vistrel {

namespace {

// Why the recorder's block refused a start, by the same tests it makes.
Backup_Start Refusal(const ICMD_PIVOT_STRUCT_H& state, const std::string& path) {
    // Tested in order, so the first reason that holds is the one told: without a connection an
    // empty range is not mentioned.
    if (state.connection == nullptr) return Backup_Start::kNotConnected;
    if (state.backup_block.end_time <= state.backup_block.start_time)
        return Backup_Start::kEmptyRange;
    if (path.size() > kBackupPathMax) return Backup_Start::kPathTooLong;
    return Backup_Start::kNotConnected;  // no player to take the units
}

}  // namespace

Backup_Start_Result Start_Backup(Engine& e, uint32_t camera, uint32_t from, uint32_t to,
                                 const std::string& folder) {
    Backup_Start_Result result;
    result.cameras = e.max_channels;
    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
    // Returns the default outcome, kNotConnected, with the camera count already filled in.
    if (state.connection == nullptr) return result;
    if (camera >= static_cast<uint32_t>(e.max_channels)) {
        result.outcome = Backup_Start::kNoSuchCamera;
        return result;
    }
    // From the panel's backup page the mode is backup already and the block
    // holds the range chosen: both stay as they are.
    INet_Use_Mode_Change(e, state, kUseBackup);
    // The range has to be in the block before the status change, which is handed only the path.
    state.backup_block.channel = camera;
    state.backup_block.start_time = from;
    state.backup_block.end_time = to;
    // File names count cameras from 1, so index 0 is passed as 1.
    result.name = Get_Backup_FileName(camera + 1, from, Get_Now_Time_Stamp(e.time));
    result.path = folder + "/" + result.name;
    if (INet_BackUp_Status_Change(e, state, 1, result.path.c_str()) == 1) {
        result.outcome = Backup_Start::kStarted;
    } else {
        result.outcome = Refusal(state, result.path);
    }
    return result;
}

void Stop_Backup(Engine& e) {
    INet_Backup_State_Change(e, &e.play_pivot, kBackupFinishFile);
}

void Close_Backup(Engine& e) {
    INet_Backup_State_Change(e, &e.play_pivot, kBackupIdle);
}

void Set_Backup_Mark_Key(Engine& e, const Watermark_Key& key) {
    Set_Watermark_Key(e, key);
}

void Show_Backup_Not_Started(Engine& e) {
    Backup_Not_Started(e);
}

void Show_Backup_Ended(Engine& e) {
    Backup_Ended_Panel(e);
}

Backup_Repairer::Backup_Repairer() : writer_(std::make_unique<QT_Writer>()) {}

// Defined here because the header only declares QT_Writer, and unique_ptr needs the whole type to
// delete it.
Backup_Repairer::~Backup_Repairer() = default;

bool Backup_Repairer::Repair(const std::string& path, Backup_Repair_Result& result) {
    QT_Repair_Result r;
    // Zero means the file plays. The fields below are copied either way, so a failed repair still
    // brings its problem text.
    const bool plays = QT_Repair_File(*writer_, path, nullptr, r) == 0;
    result.file = r.file;
    result.problem = r.problem;
    result.complete_already = r.complete_already;
    result.video_samples = r.video_samples;
    result.first_time = r.first_stamp + r.stamp_corr;
    result.last_time = r.last_stamp + r.stamp_corr;
    // Whole seconds only: bytes for two and a half seconds give 2.
    result.sound_seconds = r.audio_bytes / kQtAudioRate;
    result.text_samples = r.text_samples;
    result.cut_bytes = r.cut_bytes;
    return plays;
}

}  // namespace vistrel
