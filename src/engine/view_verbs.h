// The engine's verbs for what is shown and heard: live cameras and split pages, playback from a
// time at a speed, listening to a camera. Each goes through the panel's own keys where the panel
// has one for it, so the recorder is asked exactly as a press on the panel would ask it, and the
// panel lights what was chosen.
#pragma once

#include <cstdint>

namespace vistrel {

struct Engine;

// What the live page shows: one camera alone (`split` 1) or a split page of 4, 9 or 16 cameras
// starting at camera `first`. The pages are the panel's: four-way from cameras 1, 5, 9 and 13,
// nine-way from 1 and 10, sixteen-way from 1.
struct Live_View {
    int32_t split = 1;  // 1, 4, 9 or 16
    int32_t first = 0;  // 0-based: the camera alone, or the page's first camera

    static constexpr Live_View Camera(int32_t camera) { return Live_View{1, camera}; }
    static constexpr Live_View Split(int32_t split, int32_t first) {
        return Live_View{split, first};
    }
    friend constexpr bool operator==(const Live_View&, const Live_View&) = default;
};

// What became of a view verb.
enum class View_Result {
    Done,
    Not_Connected,  // the recorder is not known yet (no channel count): nothing done
    Wrong_Page,     // the panel is on a page where this cannot be chosen: nothing done
    No_Such_View,   // a camera the recorder does not have, or no such split page: nothing done
};

// The playback controls of the panel: its four keys, and fast forward (play pressed again while
// playing, the recorder's other forward speed).
enum class Play_Speed {
    Reverse,
    Stop,
    Pause,
    Play,
    Fast_Forward,
};

// Shows `view` live, as its camera or split key on the live page does: the panel lights the key
// and the recorder is sent the new live block. Wrong_Page off the live page.
View_Result Show_Live(Engine& e, Live_View view);

// For Play_Back: the camera the playback page plays now, whichever it is.
constexpr int32_t kPlayingCamera = -1;

// Plays camera `camera` (0-based, or kPlayingCamera) from `at` (a time stamp). On the playback page
// this is the calendar's OK: the camera's key is pressed first when another camera is playing, then
// the start is set and play is sent. Off it (a front end without the panel's pages, as the CLI) the
// camera is shown alone live, then the recorder is put in playback of it, paused, the start picked
// and play sent, as a user does it; the panel's page is left as it is. Wrong_Page on the backup or
// setup page.
View_Result Play_Back(Engine& e, int32_t camera, uint32_t at);

// What became of a jump to the next or previous recording.
enum class Jump_Result {
    Done,
    Not_In_Playback,  // the recorder is not playing back, or no picture time is known yet
    None_That_Way,    // the day bar holds no later (earlier) recording that day
    Wrong_Page,       // the panel is not on the playback page: nothing sent
};

// In playback: plays from the start of the next (`dir` 1) or previous (`dir` -1) recording of
// the day on the day bar, as the calendar's OK would; `to` is that start.
Jump_Result Jump_Recording(Engine& e, int dir, uint32_t& to);

// Presses the playback control for `speed` on the playback page; fast forward from anything but
// play presses play first. Nothing is sent when the control is already the one asked for.
// Wrong_Page off the playback page.
View_Result Set_Play_Speed(Engine& e, Play_Speed speed);

// Sound on for camera `camera` (0-based): on the live page the camera is shown alone first (as
// its key), on the playback page its key is pressed when another camera plays; then the sound is
// switched on as a click on the loudspeaker does (nothing when it is on already). Only cameras 1
// and 2 carry sound; whether any arrives the picture status says.
View_Result Listen(Engine& e, int32_t camera);

// A click on the loudspeaker: the sound toggles. True when it is now on.
bool Switch_Sound(Engine& e);

// Pictures at their own size (`native`) or fitted into the standard frame; the frame follows
// from the next picture. The window clears its video view after it.
void Set_Native_Size(Engine& e, bool native);

// Where the samples that reach the sound ring go as well (a command that writes what it heard):
// `sink` is called on the audio thread with each run of 8-bit samples; nullptr for none.
using Sound_Sink = void (*)(void* context, const uint8_t* samples, uint32_t count);
void Set_Sound_Sink(Engine& e, Sound_Sink sink, void* context);
// Stops the audio thread and closes the sound output, before a command ends; after it the sink
// is called no more.
void Close_Sound(Engine& e);

}  // namespace vistrel
