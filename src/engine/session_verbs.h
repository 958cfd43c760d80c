// The engine's verbs for starting the engine, connecting to a recorder, logging in, watching the
// login's answer and closing the connection. What each does on the wire is what the window and
// the command-line client did by hand before; what came of it is read back in Engine_Status
// (Connection_Status).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel {

struct Engine;

// The longest texts the connection record holds: a longer address, user id or password is cut
// to these by Connect.
constexpr size_t kAddressMaxChars = 63;
constexpr size_t kUserIdMaxChars = 31;
constexpr size_t kPasswordMaxChars = 31;

// A recorder to connect to and the account to log in with.
struct Recorder_Address {
    std::string address;  // host name or dotted-decimal IPv4
    uint32_t port = 0;
    std::string user_id;
    std::string password;
};

// How the engine starts: with sound or without (a tool with no use for sound opens no audio
// device), and where its diagnostic lines go (standard error when null).
struct Start_Options {
    bool sound = true;
    void (*diagnostic_sink)(void* context, const char* line) = nullptr;
    void* diagnostic_context = nullptr;
};

enum class Start_Result {
    Started,          // every service started
    Already_Started,  // a second start of the same engine, which changed nothing
};

// Starts every service of the engine once.
[[nodiscard]] Start_Result Start_Engine(Engine& e, const Start_Options& options = {});

// The files an engine works with, fixed by the window at start-up: the skin, the DVR list and the
// backup folder.
struct Engine_Files {
    std::string skin_file;
    std::string dvr_file;
    std::string backup_dir;
};

enum class Files_Result {
    Set,
    Skin_Too_Long,  // a path of 256 bytes or more: refused whole, since a cut path names another
                    // file
    Dvr_Too_Long,
    Backup_Too_Long,
};

// Sets the three paths; on a refusal none of them changes.
[[nodiscard]] Files_Result Set_Engine_Files(Engine& e, const Engine_Files& files);

// Where the engine's diagnostic lines go from now on (a window's standard error, a command's last
// line kept for its message); nullptr for nowhere.
void Set_Diagnostic_Sink(Engine& e, void (*sink)(void* context, const char* line), void* context);

// Says `line` where the engine's diagnostic lines go, as a line of the engine's own.
void Say_Diagnostic(Engine& e, const std::string& line);

// True when the address, user id and password fit the connection record uncut.
[[nodiscard]] bool Recorder_Fields_Fit(const Recorder_Address& to);

enum class Connect_Result {
    Under_Way,  // the host name's lookup or the connect goes on; the tick completes it
    Open,       // the socket connected at once; the tick logs in
    Failed,     // the connection could not be started; the status says why
};

// Drops what the engine holds of the previous connection and opens one to `to` (its texts cut
// to the record's sizes); the ticks then log in and set up the session.
Connect_Result Connect(Engine& e, const Recorder_Address& to);

// Drops the login and the addressing of the connection; its socket is closed by the next
// Connect (or at once when its connect was still under way).
void Disconnect(Engine& e);
// Disconnect, and the socket closed now: the recorder sees the connection end.
void Close_Connection(Engine& e);

// The panel back as it is without a connection, repainted in full at the next paint (the window
// does this when it changes recorder or loses the one it had).
void Show_Unconnected_Panel(Engine& e);
// The window changed recorder (or now has none): the audio thread of the previous connection
// ends at the next tick.
void Recorder_Changed(Engine& e);
// The previous recorder's sound is no longer offered: the loudspeaker shows none.
void Forget_Sound(Engine& e);

// After a tick: ends a connection whose login head waited too long for an answer (the login
// time-out fault). True when it did.
bool Watch_Login_Answer(Engine& e);

}  // namespace vistrel
