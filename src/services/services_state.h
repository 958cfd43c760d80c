// The services' share of the engine: the session, command, named-control,
// playback-bar and video-title services on top of the transport, the panel
// values the command service reads, and the hooks through which the services
// reach the media pipeline and the panel above them.
#pragma once

#include <cstdint>
#include <optional>

#include "net/net_state.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/pbba_command_service.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

struct PLAY_PIVOT_STRUCT_H;

// A notice to the panel: times the services set that it shows. Each time
// given replaces the panel's own; one not given stays. The panel takes them
// and repaints (`force` as for a key press).
struct Panel_Times_Notice {
    std::optional<uint32_t> play_start;    // the playback start
    std::optional<uint32_t> backup_start;  // the backup range's start
    std::optional<uint32_t> backup_end;    // the backup range's end
    int32_t force = 0;
};

// Notices kept for the panel while the panel itself has called down: they go
// back to it when its call returns, instead of climbing back up into it.
struct Panel_Times_Kept {
    bool any = false;
    Panel_Times_Notice notice;
};

// What the services ask of the layers above them, set by the engine at
// start-up. Each hook gets the context pointer it was set with; an unset hook
// is skipped (and a missing panel variable reads as absent).
struct Services_Hooks {
    void* context = nullptr;
    // The recorder's second connect reply arrived on `connection`: the media
    // pipeline and the panel start over for `channels`, `logo` and `video_std`.
    void (*connected)(void* context, ILAN_PIVOT_STRUCT_H& connection, int32_t channels,
                      int32_t logo, int32_t video_std) = nullptr;
    // The live view was changed elsewhere; the panel follows (split mode, first, channel).
    void (*view_changed)(void* context, int32_t split_mode, int32_t split_first,
                         int32_t channel) = nullptr;
    // Times for the panel to show were set.
    void (*times_shown)(void* context, const Panel_Times_Notice& notice) = nullptr;
    // The backup range's end the panel shows (the user may have picked it there).
    uint32_t (*shown_backup_end)(void* context) = nullptr;
    // The player drops its queued packets (channel 0: all of them).
    void (*player_free)(void* context, PLAY_PIVOT_STRUCT_H& player, uint32_t channel) = nullptr;
    // A command-service packet numbered `sequence` arrived on `connection`;
    // the video data service reports the number back.
    void (*command_received)(void* context, ILAN_PIVOT_STRUCT_H& connection,
                             uint32_t sequence) = nullptr;
    // The backup download's state is set (0 idle, 1 start, 3 finish file,
    // 4 after a file, ...).
    void (*backup_state_change)(void* context, PLAY_PIVOT_STRUCT_H* player,
                                int32_t state) = nullptr;
    // A backup download starts into `path`: the download takes the path, its
    // file counter and size-change offset go back to 0.
    void (*backup_prepare)(void* context, const char* path) = nullptr;
    // The connection's video receive cache is emptied.
    void (*video_cache_clear)(void* context, ILAN_PIVOT_STRUCT_H& connection) = nullptr;
    // The recorder's playback-bar answer of `kind` was accepted: `count`
    // recording flags (48 half hours for the day bar, 42 days for the month;
    // none for other kinds). The panel takes them, rebuilds its calendar and
    // repaints.
    void (*bar_flags)(void* context, uint32_t kind, const int32_t* flags, int32_t count) = nullptr;
    // A layout or mode key: the audio path chooses its camera afresh.
    void (*audio_key_reset)(void* context) = nullptr;
    // The audio path's close_display_avout flag, set by the playback keys.
    void (*close_display_avout)(void* context, int32_t value) = nullptr;
    // The audio icon's state for these values (all 0: hidden).
    void (*trumpet_status_change)(void* context, int32_t shown, int32_t present, int32_t on,
                                  int32_t on_last) = nullptr;
};

struct Services_State : Net_State {
    explicit Services_State(TimeSource& time_source) : Net_State(time_source) {}

    // The session, command, named-control and video-title services.
    INET_Service inet;
    ICMD_Service icmd;
    ICTL_Service ictl;
    VDTT_Service vdtt;
    PBBA_Service pbba;

    // Panel values the command service reads and sets.
    int32_t isSetupSuccessful = 0;
    int32_t Setup_Write_flag = 0;
    int32_t mcc_Press = 0;

    Services_Hooks services_hooks;
    // Set while the panel's own call is under way (see Panel_Times_Kept).
    Panel_Times_Kept* panel_times_kept = nullptr;
};

// The services' hooks, called where the services hand over to the layers above.
void Services_Connected(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, int32_t channels,
                        int32_t logo, int32_t video_std);
void Services_View_Changed(Services_State& e, int32_t split_mode, int32_t split_first,
                           int32_t channel);
// Tells the panel of `notice`, or adds it to the notices kept for it.
void Services_Times_Shown(Services_State& e, const Panel_Times_Notice& notice);
[[nodiscard]] uint32_t Services_Shown_Backup_End(Services_State& e);
void Services_Player_Free(Services_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel);
void Services_Command_Received(Services_State& e, ILAN_PIVOT_STRUCT_H& connection,
                               uint32_t sequence);
void Services_Video_Cache_Clear(Services_State& e, ILAN_PIVOT_STRUCT_H& connection);
void Services_Backup_State_Change(Services_State& e, PLAY_PIVOT_STRUCT_H* player, int32_t state);
void Services_Backup_Prepare(Services_State& e, const char* path);
void Services_Bar_Flags(Services_State& e, uint32_t kind, const int32_t* flags, int32_t count);
void Services_Audio_Key_Reset(Services_State& e);
void Services_Close_Display_Avout(Services_State& e, int32_t value);
void Services_Trumpet_Status_Change(Services_State& e, int32_t shown, int32_t present, int32_t on,
                                    int32_t on_last);

}  // namespace vistrel
