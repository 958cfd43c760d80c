// The engine of the recorder-answers target, kept for the whole process (one
// engine opens the decoders and allocates megabytes of buffers), and put back
// before each input as a fresh connection that has just logged in finds it,
// in one of the use modes the answers can arrive in. Bytes of the main socket
// land in the receive buffer where the socket read puts them; bytes of the
// secondary channel arrive on a real socket, read by the client's own poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"

namespace vistrel::fuzz {

// What the connection is doing when the answers arrive.
enum class Scenario : uint32_t {
    kLive = 0,      // live view of camera 0, sound on
    kPlayback = 1,  // remote playback of camera 0, playing forward
    kBackup = 2,    // backup download of camera 0 into a folder of the rig's own
    kSetup = 3,     // the setup pages, with records applied and not yet confirmed
};

class Recorder_Rig {
public:
    Recorder_Rig();
    ~Recorder_Rig();
    Recorder_Rig(const Recorder_Rig&) = delete;
    Recorder_Rig& operator=(const Recorder_Rig&) = delete;

    // Back to a fresh logged-in connection in `scenario`; with `secondary` the
    // recorder streams over the secondary channel, already asked for it.
    void Reset(Scenario scenario, bool secondary);
    // Appends up to `n` bytes to the receive buffer as a socket read would,
    // as far as it has room; returns how many it took.
    size_t Arrive_Main(const uint8_t* bytes, size_t n);
    // Sends up to `n` bytes on the secondary channel's far end; returns how
    // many the socket took.
    size_t Arrive_Secondary(const uint8_t* bytes, size_t n);
    // One service tick without the send step (there is no recorder to send
    // to): secondary channel, receive, player, the audio thread's pass and,
    // once in nine ticks, the panel's periodic steps.
    void Tick();
    // Ends what the input left open: a backup file being written is finished.
    void Finish();

    // Bytes waiting in the receive buffer and the player's video stream
    // position, so the caller can tell when nothing moves any more.
    uint32_t Main_Waiting() const;
    uint32_t Video_Read() const;

private:
    void Reset_Engine();
    void Reset_Media();
    void Reset_Backup();
    void Enter(Scenario scenario);
    void Take_Back_Secondary();
    void Open_Secondary();
    void Remove_Backup_Files();

    ManualTimeSource time_;
    HeadlessWindow window_;
    std::unique_ptr<Engine> engine_;
    Engine& e_;
    int secondary_near_ = -1;      // the client's end (its qvrt_socket)
    int secondary_far_ = -1;       // the recorder's end
    bool secondary_lent_ = false;  // the client's record holds secondary_near_
    std::string backup_dir_;
    uint32_t ticks_ = 0;
};

}  // namespace vistrel::fuzz
