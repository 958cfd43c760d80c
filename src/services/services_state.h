// The services' share of the engine: the session, command, named-control,
// playback-bar and video-title services on top of the transport, the panel
// values the command service reads, and the hooks through which the services
// reach the media pipeline and the panel above them.
#pragma once

#include <cstdint>
#include <optional>

#include "net/net_state.h"
#include "services/command_seq.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/pbba_command_service.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

struct PLAY_PIVOT_STRUCT_H;

// A notice to the panel: times the services set that it shows. Each time
// given replaces the panel's own; one not given stays. The panel takes them
// and repaints.
struct Panel_Times_Notice {
    std::optional<uint32_t> play_start;    // the playback start
    std::optional<uint32_t> backup_start;  // the backup range's start
    std::optional<uint32_t> backup_end;    // the backup range's end
};

// Notices kept for the panel while the panel itself has called down: they go
// back to it when its call returns, instead of climbing back up into it.
struct Panel_Times_Kept {
    bool any = false;
    Panel_Times_Notice notice;
};

// A notice to the media pipeline and the backup download: what a change of
// use mode, view or backup asks of them. Whatever is given is done, in the
// order of the fields.
struct Pipeline_Notice {
    // A layout or mode key begins: the audio path chooses its camera afresh.
    bool audio_key_reset = false;
    PLAY_PIVOT_STRUCT_H* player = nullptr;      // the connection's player, if any
    ILAN_PIVOT_STRUCT_H* connection = nullptr;  // the connection, if any
    // A backup download starts into this path: the download takes the path,
    // its file counter and size-change offset go back to 0.
    const char* backup_path = nullptr;
    // The backup download's state is set (0 idle, 1 start, 3 finish file,
    // 4 after a file, ...).
    std::optional<int32_t> backup_state;
    // The audio path's close_display_avout flag, set by the playback keys.
    std::optional<int32_t> close_display_avout;
    // The player drops its queued packets (channel 0: all of them).
    std::optional<uint32_t> free_player_channel;
    // The connection's video receive cache is emptied.
    bool clear_video_cache = false;
    // The key's change of mode and view is complete: the audio icon is
    // hidden and the audio path goes on with the new view.
    bool key_change_done = false;
};

// What the services ask of the layers above them, set by the engine at
// start-up. Each hook gets the context pointer it was set with; an unset hook
// is skipped.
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
    // The recorder's playback-bar answer of `kind` was accepted: `count`
    // recording flags (48 half hours for the day bar, 42 days for the month;
    // none for other kinds). The panel takes them, rebuilds its calendar and
    // repaints.
    void (*bar_flags)(void* context, uint32_t kind, const int32_t* flags, int32_t count) = nullptr;
    // What a change of use mode, view or backup asks of the media pipeline
    // and the backup download.
    void (*pipeline)(void* context, const Pipeline_Notice& notice) = nullptr;
};

struct Services_State : Net_State {
    explicit Services_State(TimeSource& time_source) : Net_State(time_source) {}

    // The session, command, named-control and video-title services.
    INET_Service inet;
    ICMD_Service icmd;
    ICTL_Service ictl;
    VDTT_Service vdtt;
    PBBA_Service pbba;

    // Values the command service sets for the setup pages.
    int32_t isSetupSuccessful = 0;
    int32_t Setup_Write_flag = 0;

    Services_Hooks services_hooks;
    // The video data service's sequence report, set by the media state.
    VIDO_SEQ_STRUCT_H* vido_seq = nullptr;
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
void Services_Bar_Flags(Services_State& e, uint32_t kind, const int32_t* flags, int32_t count);
void Services_Pipeline(Services_State& e, const Pipeline_Notice& notice);

}  // namespace vistrel
