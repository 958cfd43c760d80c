/*
 * Gathers what a front end shows of a download out of several engine records into one flat
 * Backup_Status, and changes nothing in the engine. Each field is assigned on each call, so one
 * status can be refilled tick after tick without clearing it.
 */
#include "engine/backup_status.h"

#include "engine/engine.h"

namespace vistrel {

void Read_Backup_Status(const Engine& e, Backup_Status& status) {
    const ICMD_BACKUP_BLOCK_STRUCT_H& b = e.icmd.icmd_pivot[0].backup_block;
    status.camera = b.channel;
    status.from = b.start_time;
    status.to = b.end_time;
    // Any state but idle counts as running, so kBackupFinishFile gives running true and writing
    // false.
    const int32_t state = e.play_bu_pivot.state;
    status.running = state != kBackupIdle;
    status.writing = state == kBackupWriting || state == kBackupCalibrate;
    status.reached = e.play_pivot.cur_time;
    status.percent = e.UI_Main_Doing.IE_percentage;
    status.units_received = e.ilan_rcv_cache[0].add_count;

    const Backup_Outcome& o = e.backup_outcome;
    status.downloads_ended = o.downloads_ended;
    status.files = o.files;
    status.error = o.error;
    status.partial_file = o.partial_file;
    status.ended_early = o.ended_early;
    status.recording_end = o.recording_end;
    status.stamps_outside = o.stamps_outside;
    status.pictures_undecodable = o.pictures_undecodable;
    status.sound_lost = o.sound_lost;
    status.sound_bad_length = o.sound_bad_length;
    status.faults = Backup_Faults(o);
}

}  // namespace vistrel
