#include "movie/backup_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/A_Function.h"
#include "core/time_text.h"
#include "media/audio_service.h"
#include "media/frame_head.h"
#include "media/h264_header.h"
#include "media/inetplayer.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "movie/movie_state.h"
#include "movie/movie_writer.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"

namespace vistrel {

namespace {

ICMD_PIVOT_STRUCT_H& Command(Movie_State& e) {
    return e.icmd.icmd_pivot[0];
}

Movie_Writer& Writer(Movie_State& e) {
    return *e.movie_writer;
}

uint64_t Now_Ms(Movie_State& e) {
    return e.time.wall_us() / 1000u;
}

bool Download_On(Movie_State& e) {
    const ICMD_PIVOT_STRUCT_H& c = Command(e);
    return c.use_mode == kUseModeBackup && c.backup_block.backup_status == 1;
}

bool Unit_Waiting(const PLAY_PIVOT_STRUCT_H& player) {
    return player.dec_len >= kFrameHeadSize && player.decode_buf != nullptr;
}

H_File_Head_rec_H Head_Of(const uint8_t* unit) {
    return Read_FHead_Rec(std::span<const uint8_t, kFrameHeadSize>(unit, kFrameHeadSize));
}

void Set_Progress(Movie_State& e, int32_t percent) {
    Backup_Panel_Notice notice;
    notice.percent = percent;
    Movie_Backup_Panel(e, notice);
}

// A download that ended on its own leaves the panel's key saying so.
void Mark_Panel_Done(Movie_State& e) {
    Backup_Panel_Notice notice;
    notice.ended = true;
    Movie_Backup_Panel(e, notice);
}

// Ends the download: the state goes to "after a file" with counter 0.
void Finish(Movie_State& e) {
    e.play_bu_pivot.file_counter = 0;
    e.play_bu_pivot.state = kBackupFinishFile;
}

constexpr const char* kConnectionLost = "the connection to the recorder was lost";

// Notes a connection gone in the middle of the download at once, so that a
// reconnect soon after does not hide why the file ends early.
void Note_Connection(Movie_State& e) {
    Backup_Outcome& o = e.backup_outcome;
    const ILAN_PIVOT_STRUCT_H* c = Command(e).connection;
    if (c != nullptr && c->sub_state == 0 && o.ended_early.empty()) o.ended_early = kConnectionLost;
}

// Ends the download for want of units: none for 15 s, or for 1 s once the
// connection has gone (the units it delivered before are taken by then, and
// a new connection does not carry this download on). The file being written
// is finished, with the reason kept for the user. True when it ended.
bool Ended_Silent(Movie_State& e) {
    Backup_Outcome& o = e.backup_outcome;
    Note_Connection(e);
    const bool lost = o.ended_early == kConnectionLost;
    if (Now_Ms(e) - e.play_bu_pivot.last_activity <= (lost ? kBackupLostMs : kBackupSilenceMs))
        return false;
    if (!lost) o.ended_early = "the recorder sent nothing for 15 s";
    Finish(e);
    return true;
}

void Fail(Movie_State& e, const std::string& why) {
    if (e.backup_outcome.error.empty()) e.backup_outcome.error = why;
}

// A failed write (a full disk, a size limit) ends the download. The file is
// repaired from its media data where the disk allows, giving up its last
// pictures for the room the moov needs, and listed as complete; otherwise it
// is left under its partial name, never reported as a complete file.
void Write_Failed(Movie_State& e) {
    Movie_Writer& w = Writer(e);
    const Movie_Failed_File failed = w.Fail();
    const std::string& name = failed.name;
    const std::string& why = failed.why;
    if (failed.repaired) {
        e.backup_outcome.files.push_back(failed.repaired_name);
        char when[32];
        get_Time_String(failed.last_time, when, sizeof when, 0);
        Fail(e, "could not write " + name + ": " + why +
                    "; the file was finished with the footage up to " + when);
    } else {
        e.backup_outcome.partial_file = name;  // written under its partial name
        Fail(e, "could not write " + name + ": " + why + "; the incomplete file was left as " +
                    e.backup_outcome.partial_file +
                    " (vistrel-cli repair makes it play once there is room)");
    }
    w.Close();
    e.play_bu_pivot.file_counter = 0;
    e.play_bu_pivot.state = kBackupAfterFile;
}

// A finished file leaves its partial name for its own, never over another
// file; the name it has in the end.
std::string Take_Complete_Name(const std::string& partial, const char* complete) {
    if (::link(partial.c_str(), complete) != 0) return partial;
    ::unlink(partial.c_str());
    return complete;
}

// The finishing steps of the file being written; a file that never got a
// video sample is removed instead of being left as an unplayable movie.
void Finish_File(Movie_State& e) {
    Movie_Writer& w = Writer(e);
    if (!w.Is_Open()) return;
    const Movie_File_Figures f = w.Figures();
    e.backup_outcome.sound_lost += f.sound_lost;
    e.backup_outcome.sound_bad_length += f.sound_bad_length;
    if (w.Write_Failed()) {
        Write_Failed(e);
        return;
    }
    if (f.picture_written) {
        if (!w.Finish()) {
            Write_Failed(e);
            return;
        }
        e.backup_outcome.files.push_back(
            Take_Complete_Name(w.File_Name(), e.play_bu_pivot.complete_name));
    } else {
        std::remove(w.File_Name().c_str());
    }
    w.Close();
}

void Preview(Movie_State& e, PLAY_PIVOT_STRUCT_H& player, const H_File_Head_rec_H& fh,
             uint8_t first_bytes[4]) {
    uint8_t* unit = player.decode_buf.get();
    const uint32_t len = player.dec_len;
    if (FHead_Unit_Kind(fh) != kUnitKindVideo || ((fh.type_byte >> 4) & 3) != kPictureKey) return;
    if (len < kFrameHeadSize + 4) return;
    // The writer turned the first length into one covering its trailer;
    // the decoder needs the frame's own.
    std::memcpy(unit + kFrameHeadSize, first_bytes, 4);
    // The decoder takes the parameter sets length-prefixed, as in live view
    // (the avcC form is the movie's).
    uint8_t header[kH264DataHeaderMaxSize];
    const int32_t n = Make_H264_Data_Header(header, sizeof header, fh.width_mb, fh.height_mb);
    if (n <= 0 || n > static_cast<int32_t>(kFrameHeadSize)) return;
    uint8_t* start = unit + kFrameHeadSize - n;
    std::memcpy(start, header, static_cast<size_t>(n));
    player.new_keyframe = 1;
    const uint32_t one = FHead_Unit_Len(fh);
    const uint32_t frame_len = one != 0 && one <= len ? one : len;
    const INET_DECODER_STRUCT_H& d = e.inet_decoder;
    const uint64_t failed = d.frames_failed[0], damaged = d.pictures_damaged[0];
    display_video(e, start, static_cast<int32_t>(frame_len - kFrameHeadSize + n), 0);
    // A key frame the decoder cannot decode (a frame head that lies about
    // the picture, broken slices) is kept in the file as it came, and
    // counted: the user is told that the movie holds pictures no player
    // will show.
    if (d.frames_failed[0] != failed || d.pictures_damaged[0] != damaged)
        ++e.backup_outcome.pictures_undecodable;
}

// A unit stamped far outside the range (beyond the end's grace, or a
// minute before the start) belongs to none of it: it is left out and
// counted instead of ending the download or being taken for its end. Only
// a long run of them ends it. True when the unit is one of those.
bool Stamp_Outside(Movie_State& e, const H_File_Head_rec_H& fh) {
    Backup_Outcome& o = e.backup_outcome;
    Movie_Writer& w = Writer(e);
    // The download's range in the recorder's stamps (a later file of it
    // starts later, but the sound of the one before may still come).
    const int64_t stamp = fh.stamp;
    const int64_t start =
        int64_t(Command(e).backup_block.start_time) - int64_t(e.INet_BackUp_Data_Check_Diff);
    const bool late = stamp > int64_t(w.Figures().end) + kMovieEndGrace;
    if (!late && stamp + kBackupFarBeforeS >= start) {
        o.outside_run = 0;
        return false;
    }
    if (late) w.Note_Past_End(fh.stamp);
    if (o.stamps_outside++ == 0) o.first_outside = fh.stamp + fh.stamp_corr;
    if (++o.outside_run > kBackupOutsideRunMax) {
        o.ended_early = "the recorder sent only units stamped outside the range";
        Finish(e);
    }
    return true;
}

// Writes one unit group and shows it when it is a key frame. 0 when the
// backup end has been passed, -1 when the file must wait for a key frame.
int32_t Write_Group(Movie_State& e, PLAY_PIVOT_STRUCT_H* player, uint8_t* group, uint32_t len) {
    Movie_Writer& w = Writer(e);
    const H_File_Head_rec_H fh = Head_Of(group);
    uint8_t first_bytes[4] = {};
    if (len >= kFrameHeadSize + 4) std::memcpy(first_bytes, group + kFrameHeadSize, 4);
    // Sound is converted with the offset the downloaded pictures set (0x80
    // unless they are 640 or 320 pixels wide), not the one the file was
    // opened with, which is still the live view's.
    w.Set_Sound_Offset(e.icmd.Audio_Offset);
    const int32_t r =
        FHead_Unit_Kind(fh) == kUnitKindAudio ? w.Add_Sound(group, len) : w.Add_Video(group, len);
    if (w.Write_Failed()) return -2;
    if (player != nullptr && r != 0) Preview(e, *player, fh, first_bytes);
    return r;
}

// The fit check and the write of one group; false when the state changed
// (the file is full, the picture size changed or the download ends).
bool Fit_And_Write(Movie_State& e, PLAY_PIVOT_STRUCT_H* player, uint8_t* group, uint32_t len) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    Movie_Writer& w = Writer(e);
    H_File_Head_rec_H fh = Head_Of(group);
    fh.stamp_corr = e.INet_BackUp_Data_Check_Diff;
    Write_FHead_Rec(fh, std::span<uint8_t, kFrameHeadSize>(group, kFrameHeadSize));
    if (Stamp_Outside(e, fh)) return bu.state != kBackupFinishFile;
    Movie_Fit fit = w.Fit(fh);
    const bool video = FHead_Unit_Kind(fh) == kUnitKindVideo;
    if (fit == Movie_Fit::kNoRoom) {
        Finish(e);
        return false;
    }
    if (fit == Movie_Fit::kFileFull && video && fh.stamp >= w.Figures().end) {
        // The picture that tells the end has been reached comes when the file
        // is full: it is the download's last, so it ends this file (the gap
        // before it still fits the tables) instead of opening one for itself.
        if (!w.Picture_Fits(fh)) {
            Finish(e);
            return false;
        }
        fit = Movie_Fit::kFits;
    }
    if (fit != Movie_Fit::kFits) {
        if (video && ((fh.type_byte >> 4) & 3) == kPictureKey) {
            // The key frame that closes this file opens the next one, so no
            // picture is lost at the change; the next file starts at its time.
            ++bu.file_counter;
            bu.state = kBackupFinishFile;
            const ICMD_BACKUP_BLOCK_STRUCT_H& b = Command(e).backup_block;
            e.INet_BackUp_Next_Start = fh.stamp + e.INet_BackUp_Data_Check_Diff;
            if (fit == Movie_Fit::kSizeChange)
                e.INet_BackUp_Vsize_Change = e.INet_BackUp_Next_Start - b.start_time;
            e.INet_BackUp_Carry = player != nullptr ? 1 : 0;
            return false;
        }
        return true;  // dropped until a key frame comes
    }
    const int32_t r = Write_Group(e, player, group, len);
    if (r == -2) {
        Write_Failed(e);
        return false;
    }
    if (r == 0) {
        // The end is reached. The sound of the last pictures can still be on
        // its way behind them: the file takes it before it is finished.
        if (video && e.backup_sound_tail_ms == 0 && w.Figures().sound_written) {
            e.backup_sound_tail_ms = Now_Ms(e);
            return true;
        }
        Finish(e);
        return false;
    }
    return true;
}

// After the end's picture: sound units up to the last picture's time go
// into the file, the one of the last picture ends it, and so do any other
// unit and a second without one.
bool Sound_Tail_Ended(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    if (e.backup_sound_tail_ms == 0) return false;
    if (Now_Ms(e) - e.backup_sound_tail_ms > kBackupSoundTailMs) {
        Finish(e);
        return true;
    }
    if (!Unit_Waiting(player)) return true;
    const H_File_Head_rec_H fh = Head_Of(player.decode_buf.get());
    const Movie_File_Figures f = Writer(e).Figures();
    if (FHead_Unit_Kind(fh) != kUnitKindAudio) {
        Finish(e);
        return true;
    }
    const uint64_t at = uint64_t(fh.stamp) * 64 + FHead_Frame_No(fh);
    const uint64_t last = uint64_t(f.last_stamp) * 64 + f.last_frame;
    if (at < last) return false;  // written as any unit
    if (at == last) Fit_And_Write(e, &player, player.decode_buf.get(), player.dec_len);
    Finish(e);
    return true;
}

void Drop_Unit(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    player.dec_len = 0;
    // The unit has left the stream buffer: report it taken, as a shown
    // picture is, or a recorder that paces by the reports stops sending.
    e.vido_pivot.info.ack_tag = player.ack;
}

// Creates the file of the download's next file, named after its start
// `start`: never over a file that exists (an earlier download's, or the
// user's), but under the next free number. False, with the reason kept,
// when no file could be made.
bool Create_File(Movie_State& e, uint32_t start) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    constexpr int32_t kMaxTries = 1000;
    for (int32_t n = bu.file_counter; n < bu.file_counter + kMaxTries; ++n) {
        const std::string name = Backup_File_Name(bu.path, n, start);
        if (name.empty()) {
            Fail(e, std::string("the backup path does not end in \".mov\": ") + bu.path);
            return false;
        }
        // The file is written under its partial name and takes its own name
        // once its moov is in: whatever ends the program on the way (a crash,
        // a kill) leaves no unfinished file under a complete name.
        const std::string partial = Backup_Partial_Name(name);
        std::snprintf(bu.complete_name, sizeof bu.complete_name, "%s", name.c_str());
        std::snprintf(bu.file_name, sizeof bu.file_name, "%s", partial.c_str());
        if (::access(bu.complete_name, F_OK) == 0) continue;
        const int fd = ::open(bu.file_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST) break;
    }
    Fail(e, std::string("could not create ") + bu.file_name + ": " + std::strerror(errno));
    return false;
}

void Open_File(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    ICMD_BACKUP_BLOCK_STRUCT_H& b = Command(e).backup_block;
    // A file after the first starts with the key frame that closed the one
    // before it.
    const uint32_t s = bu.file_counter > 0 && e.INet_BackUp_Next_Start != 0
                           ? e.INet_BackUp_Next_Start
                           : Backup_File_Start(b.start_time, bu.file_counter, 0);
    if (!Create_File(e, s)) {
        Finish(e);
        return;
    }
    bu.last_activity = Now_Ms(e);
    bu.spare = 0;
    e.backup_sound_tail_ms = 0;
    Movie_File_Open file;
    file.file_name = bu.file_name;
    file.start = s;
    file.end = b.end_time;
    file.mark = e.ictl.Watermark_Var;
    file.key = e.RSA_Var;
    Writer(e).Open(file);
    e.backup_cl.count = 0;
    e.backup_cl.used = 0;
    e.backup_cl.video_units = 0;
    e.INet_BackUp_Data_Check_Count = 0;
    e.INet_BackUp_Data_Check_Diff = 0;
    std::memset(e.Frame_Data_Adjust_Check_Diff_Time, 0, sizeof e.Frame_Data_Adjust_Check_Diff_Time);
    bu.state = kBackupCalibrate;
    if (bu.file_counter == 0) {
        player.cur_time = s;
        // A unit that is already part of the download (its first sound,
        // often) goes into the file; only one from before its start is
        // dropped.
        if (Unit_Waiting(player) && Head_Of(player.decode_buf.get()).stamp < s)
            Drop_Unit(e, player);
    }
}

// Appends the waiting unit to the calibration cache; false when it is full.
bool Cache_Unit(Movie_State& e, const uint8_t* unit, uint32_t len) {
    BACKUP_CACHE_LIST_STRUCT_H& c = e.backup_cl;
    if (c.count >= kBackupCacheEntries || len > c.size - c.used) return false;
    std::memcpy(c.storage + c.used, unit, len);
    c.len[c.count] = len;
    c.pos[c.count] = c.used;
    c.used += len;
    ++c.count;
    const H_File_Head_rec_H fh = Head_Of(unit);
    if (FHead_Unit_Kind(fh) == kUnitKindVideo && c.video_units < kBackupCalibrationUnits)
        e.Frame_Data_Adjust_Check_Diff_Time[c.video_units++] = fh.stamp_corr;
    return true;
}

// Writes the calibration cache: its pictures first, then its sound. The
// recorder's sound can come ahead of the pictures it goes with, and sound
// written before the file's first key frame would be lost; the sound track
// places every unit by its own time, so the order costs nothing.
void Write_Cached_Units(Movie_State& e) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    BACKUP_CACHE_LIST_STRUCT_H& c = e.backup_cl;
    for (const uint32_t kind : {kUnitKindVideo, kUnitKindAudio}) {
        for (uint32_t i = 0; i < c.count && bu.state == kBackupWriting; ++i) {
            uint8_t* unit = c.storage + c.pos[i];
            if ((FHead_Unit_Kind(Head_Of(unit)) == kUnitKindAudio) == (kind == kUnitKindAudio))
                Fit_And_Write(e, nullptr, unit, c.len[i]);
        }
    }
    c.count = 0;
    c.used = 0;
}

void Calibrate(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (Ended_Silent(e)) return;
    if (!Unit_Waiting(player)) return;
    bu.last_activity = Now_Ms(e);
    BACKUP_CACHE_LIST_STRUCT_H& c = e.backup_cl;
    if (c.video_units < kBackupCalibrationUnits) {
        if (Cache_Unit(e, player.decode_buf.get(), player.dec_len) &&
            c.video_units < kBackupCalibrationUnits) {
            Drop_Unit(e, player);
            return;
        }
    }
    const uint32_t* t = e.Frame_Data_Adjust_Check_Diff_Time;
    const uint32_t corr = Backup_Calibration(t[0], t[1], t[2]);
    e.INet_BackUp_Data_Check_Diff = corr;
    Writer(e).Correct_Times(corr);
    bu.state = kBackupWriting;
    const bool cached_this = c.count > 0 && c.video_units == kBackupCalibrationUnits;
    Write_Cached_Units(e);
    // The unit that completed the cache went in with it.
    if (cached_this) Drop_Unit(e, player);
}

// Writes the units cached for the calibration before fewer than three
// video units came (the download ends): the correction of what is there.
void Write_Cache(Movie_State& e) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    BACKUP_CACHE_LIST_STRUCT_H& c = e.backup_cl;
    const uint32_t* t = e.Frame_Data_Adjust_Check_Diff_Time;
    if (c.video_units > 0) {
        const uint32_t corr = Backup_Calibration(t[0], c.video_units > 1 ? t[1] : t[0],
                                                 c.video_units > 2 ? t[2] : t[0]);
        e.INet_BackUp_Data_Check_Diff = corr;
        Writer(e).Correct_Times(corr);
    }
    bu.state = kBackupWriting;
    Write_Cached_Units(e);
}

void Write_Step(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (Ended_Silent(e)) return;
    if (Sound_Tail_Ended(e, player)) {
        if (bu.state == kBackupFinishFile && bu.file_counter == 0) Drop_Unit(e, player);
        return;
    }
    if (!Unit_Waiting(player)) return;
    bu.last_activity = Now_Ms(e);
    if (Fit_And_Write(e, &player, player.decode_buf.get(), player.dec_len)) Drop_Unit(e, player);
    if (bu.state == kBackupFinishFile && bu.file_counter == 0) Drop_Unit(e, player);
}

void Finish_Step(Movie_State& e) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    Finish_File(e);
    if (bu.state != kBackupFinishFile) return;  // a failed write ended the download
    // A download that could not write its file is not shown as done.
    if (bu.file_counter == 0 && e.backup_outcome.error.empty()) {
        Set_Progress(e, 100);
        e.isFinishBackup = 1;
    }
    bu.state = kBackupAfterFile;
}

void After_File(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (bu.file_counter == 0) {
        bu.state = kBackupIdle;
        ++e.backup_outcome.downloads_ended;
        Mark_Panel_Done(e);
        if (Command(e).backup_block.backup_status == 1)
            INet_BackUp_Status_Change(e, Command(e), 0, nullptr);
        bu.state = kBackupIdle;
        return;
    }
    bu.state = kBackupStart;
    if (e.INet_BackUp_Carry != 0 && Unit_Waiting(player)) {
        // The waiting key frame opens the next file; the pictures after it
        // follow on from it, so the camera is not resynchronised.
        e.INet_BackUp_Carry = 0;
        return;
    }
    const uint32_t camera = Command(e).backup_block.channel;
    if (camera < kPlayChannels) player.chan[camera].resync = 1;
    Drop_Unit(e, player);
}

void Ask_Mark_Data(Movie_State& e) {
    ICMD_PIVOT_STRUCT_H& c = Command(e);
    std::memset(e.ictl.Watermark_Var + 4 * kWatermarkSeedWord, 0, 4);
    const uint32_t session = c.connection == nullptr ? 0 : c.connection->session_number;
    Watermark_Get_data_Cmd(e, session, c.backup_block.channel);
    e.INet_BackUp_Data_Time_Out = Get_Now_Time_Stamp(e.time) + kBackupMarkWaitS;
    e.play_bu_pivot.state = kBackupOpenFile;
}

bool Mark_Data_Arrived(Movie_State& e) {
    const uint8_t* w = e.ictl.Watermark_Var + 4 * kWatermarkSeedWord;
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

// The recorder said the download is over (its backup block came back with a
// status other than "on"): it has sent everything it holds of the range.
bool Recorder_Ended(Movie_State& e) {
    const ICMD_PIVOT_STRUCT_H& c = Command(e);
    return c.use_mode == kUseModeBackup && c.backup_block.backup_status == kBackupStatusEnded;
}

// Nothing of the download is left to write: no unit waits, the stream
// buffer and the receive cache are empty.
bool Drained(Movie_State& e, const PLAY_PIVOT_STRUCT_H& player) {
    return !Unit_Waiting(player) && player.video.read == player.video.write &&
           e.ilan_rcv_cache[0].pending == 0;
}

// The download is off while a file is open: once what arrived is written,
// the file is finished and the download ends. Where the recorder ended it
// before the end time, the time the recording reached is kept for the user.
void Finish_When_Drained(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (bu.state != kBackupCalibrate && bu.state != kBackupWriting) return;
    if (!Drained(e, player)) return;
    if (bu.state == kBackupCalibrate) Write_Cache(e);
    if (Recorder_Ended(e) && player.cur_time < Command(e).backup_block.end_time)
        e.backup_outcome.recording_end = player.cur_time;
    if (bu.state == kBackupWriting || bu.state == kBackupCalibrate) Finish(e);
}

}  // namespace

uint32_t Backup_Calibration(uint32_t a, uint32_t b, uint32_t d) {
    constexpr uint32_t kSmall = 65536;
    if (a <= kSmall && b <= kSmall && d <= kSmall) {
        if (a == b || a == d) return a;
        if (b == d) return b;
        return d;
    }
    return a == b || a == d ? a : 0;
}

uint32_t Backup_File_Start(uint32_t backup_start, int32_t file_counter, uint32_t vsize_change) {
    if (vsize_change != 0) return backup_start + vsize_change;
    uint32_t s = backup_start + static_cast<uint32_t>(file_counter) * 1200u;
    return file_counter > 0 ? s - 1 : s;
}

namespace {

bool Digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// A name made by Get_Backup_FileName ("chNN_YYYYMMDD_HHMMSS_...") takes the
// date and time of `stamp` in place of its own; any other name is kept.
void Name_After_Start(std::string& base, uint32_t stamp) {
    const size_t slash = base.rfind('/');
    size_t at = slash == std::string::npos ? 0 : slash + 1;
    if (base.compare(at, 2, "ch") != 0) return;
    at += 2;
    size_t digits = 0;
    while (Digits(base, at + digits, 1)) ++digits;
    at += digits;
    if (digits < 2 || at >= base.size() || base[at] != '_') return;
    ++at;
    if (!Digits(base, at, 8) || base.size() <= at + 15 || base[at + 8] != '_' ||
        !Digits(base, at + 9, 6) || base[at + 15] != '_')
        return;
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    char when[24];
    std::snprintf(when, sizeof when, "%04u%02u%02u_%02u%02u%02u", unsigned(t.year) % 10000,
                  unsigned(t.month) % 100, unsigned(t.day) % 100, unsigned(t.hour) % 100,
                  unsigned(t.minute) % 100, unsigned(t.second) % 100);
    base.replace(at, 15, when);
}

}  // namespace

std::string Backup_File_Name(const char* path, int32_t counter, uint32_t start_stamp) {
    // Only a ".mov" that ends the path is the name's: one inside a folder's
    // name ("clips.mov.d/") is part of the folder.
    const size_t n = std::strlen(path);
    if (n < 4 || std::strcmp(path + n - 4, ".mov") != 0) return {};
    std::string base(path, n - 4);
    if (start_stamp != 0) Name_After_Start(base, start_stamp);
    if (counter == 0) return base + ".mov";
    return base + "(" + std::to_string(counter) + ").mov";
}

int INet_BackUp_Data(Movie_State& e, PLAY_PIVOT_STRUCT_H& player) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (Command(e).backup_block.channel > kBackupMaxCamera) return 1;
    if (e.Frame_Data_Adjust_Check_Buf == nullptr) {
        e.Frame_Data_Adjust_Check_Buf = std::make_unique<uint8_t[]>(kBackupCacheSize);
        e.backup_cl.storage = e.Frame_Data_Adjust_Check_Buf.get();
    }
    switch (bu.state) {
        case kBackupStart:
            Ask_Mark_Data(e);
            return 1;
        case kBackupOpenFile:
            if (Recorder_Ended(e)) {
                Finish(e);
                return 1;
            }
            if (!Download_On(e)) return 1;
            if (!Mark_Data_Arrived(e) && Get_Now_Time_Stamp(e.time) < e.INet_BackUp_Data_Time_Out)
                return 1;
            Open_File(e, player);
            return 1;
        case kBackupCalibrate:
            // What has arrived is written even once the download is off
            // (the recorder said it has sent all), and the silence limit
            // holds whatever the recorder sends.
            Calibrate(e, player);
            if (!Download_On(e)) Finish_When_Drained(e, player);
            return Unit_Waiting(player) ? 1 : 0;
        case kBackupWriting:
            Write_Step(e, player);
            if (!Download_On(e)) Finish_When_Drained(e, player);
            return Unit_Waiting(player) ? 1 : 0;
        case kBackupFinishFile:
            Finish_Step(e);
            // The download's last file: it ends in the same step, so that the
            // window's finish step finds it over.
            if (bu.state == kBackupAfterFile && bu.file_counter == 0) After_File(e, player);
            return 1;
        case kBackupAfterFile:
            After_File(e, player);
            return 1;
        default:
            Drop_Unit(e, player);
            return 0;
    }
}

void Backup_Download_Step(Movie_State& e) {
    if (Play_Use_Mode(e) != kUseModeBackup || !PLAY_Tick_Begin(e)) return;
    PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    // Pictures: the unit left waiting from the last step first, then each
    // one the player takes, until a step says the tick is over.
    for (int i = 0; i < kPlayStepsPerTick; ++i) {
        if (INet_BackUp_Data(e, player) != 0) break;
        const int r = Play_Backup_Step(e, player);
        if (r == kPlayUnitWaiting) {
            if (INet_BackUp_Data(e, player) == 1) break;
        } else if (r == 1) {
            break;
        }
    }
    // Sound goes through the same decode buffer, only while no picture
    // waits there; a sound unit not taken yet waits for the next tick.
    for (int i = 0; i < kPlayStepsPerTick; ++i) {
        const int r = get_Decode_Audio_Stream(e, player);
        if (r == kPlayUnitWaiting) {
            INet_BackUp_Data(e, player);
            if (player.dec_len != 0) break;
        } else if (r == 1) {
            break;
        }
    }
}

void INet_Backup_State_Change(Movie_State& e, PLAY_PIVOT_STRUCT_H* /*player*/, int32_t state) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    if (state == kBackupIdle && (bu.state == kBackupWriting || bu.state == kBackupCalibrate)) {
        // Another use mode was chosen during the download: the file being
        // written gets its moov, mark and padding before the state is cleared.
        Note_Connection(e);
        if (bu.state == kBackupCalibrate) Write_Cache(e);
        Finish_File(e);
        ++e.backup_outcome.downloads_ended;
        Mark_Panel_Done(e);
        bu.file_counter = 0;
    }
    if (state == kBackupFinishFile) {
        // A stop ends the download after the file being written, whichever
        // file of the download it is.
        bu.file_counter = 0;
        if (bu.state != kBackupWriting && bu.state != kBackupCalibrate) {
            // No file open yet: the download ends without one.
            bu.state = kBackupAfterFile;
            return;
        }
    }
    bu.state = state;
}

void INet_BackUp_Prepare(Movie_State& e, const char* path) {
    PLAY_BU_PIVOT_STRUCT_H& bu = e.play_bu_pivot;
    std::memset(bu.path, 0, sizeof bu.path);
    std::snprintf(bu.path, sizeof bu.path, "%s", path);
    bu.file_counter = 0;
    e.INet_BackUp_Vsize_Change = 0;
    e.backup_sound_tail_ms = 0;
    e.INet_BackUp_Next_Start = 0;
    e.INet_BackUp_Carry = 0;
    e.backup_outcome.recording_end = 0;
    e.backup_outcome.files.clear();
    e.backup_outcome.error.clear();
    e.backup_outcome.partial_file.clear();
    e.backup_outcome.ended_early.clear();
    Backup_Outcome& o = e.backup_outcome;
    o.stamps_outside = o.first_outside = o.outside_run = 0;
    o.pictures_undecodable = o.sound_lost = o.sound_bad_length = 0;
}

std::string Backup_Faults(const Backup_Outcome& o) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (o.stamps_outside != 0) {
        char when[32];
        get_Time_String(o.first_outside, when, sizeof when, 0);
        add(std::to_string(o.stamps_outside) +
            " units stamped far outside the range were left out (the first at " + when + ")");
    }
    if (o.pictures_undecodable != 0)
        add(std::to_string(o.pictures_undecodable) + " key frames could not be decoded");
    if (o.sound_lost != 0) add(std::to_string(o.sound_lost) + " sound units were lost");
    if (o.sound_bad_length != 0)
        add(std::to_string(o.sound_bad_length) +
            " sound units claimed more than they brought (what came was kept)");
    return text;
}

void BU_Percent_Adject(Movie_State& e, ICMD_PIVOT_STRUCT_H& state) {
    if (state.use_mode != kUseModeBackup || state.backup_block.backup_status != 1) return;
    const uint32_t start = state.backup_block.start_time, end = state.backup_block.end_time;
    const uint32_t now = e.play_pivot.cur_time;
    int32_t percent = 0;
    if (now > start && end > start) {
        const uint64_t p = static_cast<uint64_t>(now - start) * 100u / (end - start);
        percent = static_cast<int32_t>(p > 100 ? 100 : p);
    }
    Set_Progress(e, percent);
}

}  // namespace vistrel
