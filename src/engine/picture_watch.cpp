/*
 * Decides, one look per tick, whether a logged-in connection has stopped delivering pictures. Each
 * look compares the decoders' running total with the one kept in Picture_Watch, and any change
 * restarts the clock. The checks run in a fixed order: login, new session, progress, whether
 * pictures are due, and last the stall itself.
 */
#include "engine/picture_watch.h"

#include "core/A_Function.h"
#include "engine/engine.h"
#include "media/play_service.h"

namespace vistrel {

namespace {

uint64_t Pictures_Decoded(const Engine& e) {
    uint64_t n = 0;
    for (uint64_t count : e.inet_decoder.pictures_out) n += count;
    return n;
}

uint64_t Now_Ms(Engine& e) {
    return e.time.wall_us() / 1000u;
}

// Pictures are due while the session completes and on the live page.
bool Pictures_Due(const Engine& e, const ILAN_PIVOT_STRUCT_H& record) {
    return record.connected == 0 || e.icmd.icmd_pivot[0].use_mode == kUseModeLive;
}

}  // namespace

void Picture_Watch_Reset(Picture_Watch& watch) {
    watch = Picture_Watch{};
}

void Picture_Watch_Step(Engine& e, Picture_Watch& watch) {
    const ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    // Clearing watching makes the next login take a fresh baseline, even if its session number
    // were the same.
    if (record.sub_state != 1 || record.login_state != kLoggedIn) {
        watch.watching = false;
        watch.stalled = false;
        return;
    }
    const uint64_t now = Now_Ms(e);
    const uint64_t pictures = Pictures_Decoded(e);
    if (!watch.watching || watch.session != record.session_number) {
        watch.watching = true;
        watch.session = record.session_number;
        watch.pictures = pictures;
        watch.due_since_ms = now;
        watch.delivered = false;
        watch.stalled = false;
        watch.cause[0] = '\0';
        // A time kept from an earlier session survives a reconnect, so the user still sees when
        // the last picture came; only the first login after a reset stamps itself.
        if (watch.since_stamp == 0) watch.since_stamp = Get_Now_Time_Stamp(e.time);
        return;
    }
    if (pictures != watch.pictures) {
        watch.pictures = pictures;
        watch.due_since_ms = now;
        watch.delivered = true;
        watch.stalled = false;
        watch.cause[0] = '\0';
        watch.since_stamp = Get_Now_Time_Stamp(e.time);
        return;
    }
    if (!Pictures_Due(e, record)) {
        watch.due_since_ms = now;  // the time runs again from when they are due
        watch.stalled = false;
        return;
    }
    // With pictures due since 10000 ms, a look at 14999 does nothing and one at 15000 stalls. The
    // cause is taken once, at that moment, and not rewritten while the stall lasts.
    if (!watch.stalled && now - watch.due_since_ms >= kPictureStallMs) {
        watch.stalled = true;
        ILAN_Receive_Detail(record, watch.cause, sizeof watch.cause);
    }
}

}  // namespace vistrel
