// The movie layer's share of the engine: the backup download and the movie
// writer it feeds, on top of the media pipeline whose player hands it units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "media/media_state.h"
#include "movie/backup_download.h"
#include "movie/movie_writer.h"
#include "movie/qt_format.h"
#include "movie/qt_watermark.h"

namespace vistrel {

// A notice to the panel from the backup download: its progress in percent,
// and whether it ended by itself (the panel's running key then shows it
// finished; a download the user stopped has its key back at idle already).
// The panel takes it and repaints.
struct Backup_Panel_Notice {
    std::optional<int32_t> percent;
    bool ended = false;
};

// Notices kept for the panel while the panel itself has called down (see
// Panel_Times_Kept).
struct Backup_Panel_Kept {
    bool any = false;
    Backup_Panel_Notice notice;
};

// What the movie layer tells the panel above it, set by the engine at
// start-up; an unset hook is skipped.
struct Movie_Hooks {
    void* context = nullptr;
    void (*backup_panel)(void* context, const Backup_Panel_Notice& notice) = nullptr;
};

struct Movie_State : Media_State {
    Movie_State(TimeSource& time_source, Window& window_in);

    // The backup download (play_bu_pivot and the values around it).
    PLAY_BU_PIVOT_STRUCT_H play_bu_pivot;
    uint32_t INet_BackUp_Vsize_Change = 0;  // seconds after the start where the file restarts
    uint32_t INet_BackUp_Next_Start = 0;  // start of the next file: the key frame closing this one
    int32_t INet_BackUp_Carry = 0;        // 1: the waiting unit is that key frame
    uint32_t INet_BackUp_Data_Time_Out = 0;  // stamp until which the mark data is awaited
    uint32_t INet_BackUp_Data_Check_Count = 0;
    uint32_t INet_BackUp_Data_Check_Diff = 0;  // the chosen stamp correction
    BACKUP_CACHE_LIST_STRUCT_H backup_cl;
    std::unique_ptr<uint8_t[]> Frame_Data_Adjust_Check_Buf;
    uint32_t Frame_Data_Adjust_Check_Diff_Time[3] = {};
    Backup_Outcome backup_outcome;
    // Wall-clock ms when the end's picture was written and the file began
    // waiting for the sound that goes with the last pictures; 0 otherwise.
    uint64_t backup_sound_tail_ms = 0;

    // The movie writer, the mark's key setting and the key pair made from
    // it, which each file of a download takes. The download writes through
    // movie_writer only: the QuickTime container on qt_writer.
    QT_Writer qt_writer;
    std::unique_ptr<Movie_Writer> movie_writer;
    Watermark_Key watermark_key;
    RSA_Var_STRUCT_H RSA_Var;

    // The download asks the window's finish step (reveal the backup folder).
    int32_t isFinishBackup = 0;

    Movie_Hooks movie_hooks;
    // Set while the panel's own call is under way.
    Backup_Panel_Kept* backup_panel_kept = nullptr;
};

// Tells the panel of `notice`, or adds it to the notices kept for it.
void Movie_Backup_Panel(Movie_State& e, const Backup_Panel_Notice& notice);

// Takes another key setting for the marks of the files written from now on.
void Set_Watermark_Key(Movie_State& e, const Watermark_Key& key);

}  // namespace vistrel
