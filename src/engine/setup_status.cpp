/*
 * Gathers what the setup pages show: the recorder's identity, the setup records, the state of
 * requested changes and the camera titles. Read_Setup_Status fills the whole snapshot, while
 * Read_Title_Status takes only the title part through the same helper. Apply_Outcome_Of then works
 * on a finished snapshot alone, so a caller must read a new one to see an apply move on.
 */
#include "engine/setup_status.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/setup_verbs.h"
#include "services/Setup_Apply.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

namespace {

// An identity text of the second connect reply, as it arrived.
std::string Identity(const Engine& e, uint32_t at) {
    const auto* p = reinterpret_cast<const char*>(e.inet.inet_pivot[0].second_reply + at);
    // The length is bounded because a text filling its whole field has no terminator. The caller's
    // offset must leave kInetTextSize bytes inside the reply.
    return std::string(p, strnlen(p, kInetTextSize));
}

Title_Upload_Failure Failure_Of(uint32_t upload_failed) {
    switch (upload_failed) {
        case 0:
            return Title_Upload_Failure::None;
        case kTitleUploadTimedOut:
            return Title_Upload_Failure::Timed_Out;
        default:
            // Any failure code other than the time-out counts as Incomplete.
            return Title_Upload_Failure::Incomplete;
    }
}

void Read_Titles(const Engine& e, Title_Status& t) {
    const VDTT_PIVOT_STRUCT_H& state = e.vdtt.vdtt_pivot[0];
    t.received = state.titles_received;
    t.refused = state.titles_refused;
    t.upload_active = state.upload_active == 1;
    t.upload_percent = VDTT_Snd_Percent(state);
    t.upload_failure = Failure_Of(state.upload_failed);
    // Being idle without a failure is not enough: the count of sent bytes must also reach the full
    // title data, so an upload that never ran does not pass as complete.
    t.upload_complete = state.upload_active == 0 && state.upload_failed == 0 &&
                        state.sent.Count() == kTitleTotalBytes;
    // The counters and upload state above are filled even so; texts, font name and ratio keep
    // their defaults, since they are read out of this data.
    if (state.title_data == nullptr) return;  // before the service's start-up
    for (int c = 0; c < kTitleChannels; ++c) {
        t.texts[static_cast<size_t>(c)] = VDTT_Title_Text(state, c);
    }
    t.font_name = VDTT_Font_Name(state);
    t.font_ratio = Title_Font_Ratio(Title_Data_View(state.title_data, kTitleDataSize));
}

}  // namespace

void Read_Setup_Status(const Engine& e, Setup_Status& status) {
    status = Setup_Status{};
    const ILAN_PIVOT_STRUCT_H& c = e.ilan_pivot[0];
    status.channels = e.max_channels;
    // The four bytes are read lowest first, so 01 02 00 00 gives 513; the brand is derived from
    // this number.
    status.logo = get_u32le(e.inet.inet_pivot[0].second_reply + kInetLogoAt);
    status.brand = Brand_Variant(status.logo);
    status.access_refused = !Setup_Allowed(c.user_id);
    status.system.address = std::string(c.address, strnlen(c.address, sizeof c.address));
    status.system.port = c.port;
    status.system.os = Identity(e, kInetOsTextAt);
    status.system.serial = Identity(e, kInetSerialTextAt);
    status.system.board = Identity(e, kInetBoardTextAt);
    status.system.model = Identity(e, kInetModelTextAt);

    // Both engine flags are needed to tell which kind of data arrived and whether a write was
    // confirmed, so they are interpreted together.
    const Setup_Notice notice = Setup_Notice_Of(e.isSetupSuccessful, e.Setup_Write_flag);
    status.records_arrived = notice.records;
    status.titles_arrived = notice.titles;
    status.confirmed = notice.confirmed;

    const ICMD_PIVOT_STRUCT_H& s = e.icmd.icmd_pivot[0];
    status.pending_types = s.pending_mask;
    status.unconfirmed_types = s.unconfirmed_mask;
    status.records = Read_Setup_Records(s);
    Read_Titles(e, status.titles);
}

Setup_Status Read_Setup_Status(const Engine& e) {
    Setup_Status status;
    Read_Setup_Status(e, status);
    return status;
}

Title_Status Read_Title_Status(const Engine& e) {
    Title_Status titles;
    Read_Titles(e, titles);
    return titles;
}

Setup_Apply_Outcome Apply_Outcome_Of(const Setup_Status& status, uint32_t types) {
    // Types are bits, and one still pending outweighs one unconfirmed. For types 6 with pending 2
    // and unconfirmed 4 the answer is Waiting; once pending is 0 it becomes Not_Confirmed. With
    // types 0 nothing matches and the result is Confirmed.
    if ((status.pending_types & types) != 0) return Setup_Apply_Outcome::Waiting;
    if ((status.unconfirmed_types & types) != 0) return Setup_Apply_Outcome::Not_Confirmed;
    return Setup_Apply_Outcome::Confirmed;
}

}  // namespace vistrel
