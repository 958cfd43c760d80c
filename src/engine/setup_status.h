// What a front end reads of the recorder's settings and channel titles: the
// records as read, what an apply has reached per record type, the title
// transfers, the system page's identity texts and whether the session's
// account may see any of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The setup records' decoded forms (Setup_Records), their field indexes and
// display rules, exposed as value types.
#include "services/icmd_setup_records.h"
// The setup pages' table (numbers, names, record types), exposed as value types.
#include "services/setup_page_table.h"
// The channel-title layout (sixteen channels, font ratios), exposed as value types.
#include "services/vdtt_layout.h"

namespace vistrel {

struct Engine;

// Why the last title upload failed.
enum class Title_Upload_Failure {
    None,
    Timed_Out,   // the recorder stopped asking for chunks
    Incomplete,  // it said "end" before it had every byte
};

// How far an apply of some record types has got.
enum class Setup_Apply_Outcome {
    Waiting,        // a type applied is still waiting for the recorder's answer
    Confirmed,      // every type applied was answered with the values sent
    Not_Confirmed,  // an answer held other values than those sent
};

// The recorder's description from the connect reply, as the system page shows it.
struct Setup_System_Info {
    std::string address;  // as the user gave it
    uint32_t port = 0;
    std::string os;
    std::string serial;
    std::string board;
    std::string model;
};

struct Title_Status {
    // Title records taken from the recorder, and chunked transfers refused
    // for ending without all of the title data; a caller waits for a change.
    uint32_t received = 0;
    uint32_t refused = 0;
    bool upload_active = false;  // from the apply until the recorder reports the end
    // The progress while the upload runs; the recorder's end leaves 0 to show.
    uint32_t upload_percent = 0;
    // The last upload ended as the recorder said, with every byte of it sent:
    // true even when its last chunk and its end came within one tick, so
    // that 100 percent was never there to be read.
    bool upload_complete = false;
    Title_Upload_Failure upload_failure = Title_Upload_Failure::None;
    std::array<std::string, kTitleChannels> texts;  // camera 1 first, as stored
    std::string font_name;                          // of the title data, empty when none
    int32_t font_ratio = 0;
};

struct Setup_Status {
    int32_t channels = 0;         // the recorder's cameras, 0 until known
    uint32_t logo = 0;            // the connect reply's logo word
    bool brand = false;           // the brand variant of the pages (logo word 1)
    bool access_refused = false;  // the session's account is not the setup account
    Setup_System_Info system;
    // Record types that arrived since the last Take_Setup_Notice, and
    // whether an apply was confirmed since then.
    uint32_t records_arrived = 0;
    bool titles_arrived = false;
    bool confirmed = false;
    // Types applied and waiting for the recorder's answer, and types it
    // answered with other values than those sent.
    uint32_t pending_types = 0;
    uint32_t unconfirmed_types = 0;
    Setup_Records records;  // as the client holds them
    Title_Status titles;
};

// Fills `status` from the engine's records.
void Read_Setup_Status(const Engine& e, Setup_Status& status);
// The status alone, for a caller that reads nothing else.
[[nodiscard]] Setup_Status Read_Setup_Status(const Engine& e);
// Its titles part alone, for a caller that watches a transfer every tick.
[[nodiscard]] Title_Status Read_Title_Status(const Engine& e);

// What an apply of `types` has reached by `status`.
[[nodiscard]] Setup_Apply_Outcome Apply_Outcome_Of(const Setup_Status& status, uint32_t types);

}  // namespace vistrel
