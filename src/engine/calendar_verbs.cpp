/*
 * Turns a question about recordings into a request to the recorder, and later tells whether it was
 * answered. Nothing waits here: Ask_Recordings notes the answer and refusal counters of its kind,
 * and Read_Recordings, called as often as wanted, looks for a change in them. The flags come from
 * the arrays the panel itself draws from.
 */
#include "engine/calendar_verbs.h"

#include "engine/engine.h"
#include "services/pbba_command_service.h"
#include "skin/Month.h"

namespace vistrel {

namespace {

// The request times that make the recorder's window start on the grid's first day and on the
// day's midnight.
constexpr uint32_t kMonthRequestOffset_s = 22 * kSecondsPerDay;
constexpr uint32_t kDayRequestOffset_s = 45000;
constexpr uint32_t kHalfHourCell_s = 1800;

uint32_t Pbba_Kind(Recordings_Kind kind) {
    return kind == Recordings_Kind::Month_Days ? kPbbaKindMonth : kPbbaKindDay;
}

}  // namespace

Recordings_Question Ask_Recordings(Engine& e, Recordings_Kind kind, uint32_t camera,
                                   const Time_Struct_HEADER& t) {
    Recordings_Question q;
    q.kind = kind;
    q.camera = camera;
    const uint32_t stamp = Time_To_Stamp(t);
    if (kind == Recordings_Kind::Month_Days) {
        // Lays out the grid for the month of `stamp`; it must run before Mon_First_Day is read on
        // the next line.
        Get_Time_Array(e, stamp, 0);
        q.request = static_cast<uint32_t>(e.UI_Main_Doing.Mon_First_Day) + kMonthRequestOffset_s;
    } else {
        // Cuts back to midnight first, so any time of the day asks the same: stamp 100000 gives
        // 86400 + 45000 = 131400.
        q.request = stamp - stamp % kSecondsPerDay + kDayRequestOffset_s;
    }
    const uint32_t pbba_kind = Pbba_Kind(kind);
    const PBBA_PIVOT_STRUCT_H& bar = e.pbba.pbba_pivot[0];
    // Noted before the request goes out, so that no answer to it can be counted as an earlier one.
    q.answers_before = bar.answers[pbba_kind];
    q.refused_before = bar.refused[pbba_kind];
    Ask_Recordings_Again(e, q);
    q.first = bar.request[pbba_kind].start;
    return q;
}

void Ask_Recordings_Again(Engine& e, const Recordings_Question& question) {
    // The session number is read at each call, which lets the same question be sent again after a
    // reconnection.
    PBBA_Command_Write_Ctrl(e, e.ilan_pivot[0].session_number, Pbba_Kind(question.kind), kPbbaRead,
                            question.camera, question.request);
}

Recordings_Answer Read_Recordings(const Engine& e, const Recordings_Question& question) {
    Recordings_Answer a;
    const uint32_t pbba_kind = Pbba_Kind(question.kind);
    const PBBA_PIVOT_STRUCT_H& bar = e.pbba.pbba_pivot[0];
    a.first = question.first;
    // An answer is looked for before a refusal, so it wins when both counters have moved. With
    // neither moved the state stays Waiting and the flags empty.
    if (bar.answers[pbba_kind] != question.answers_before) {
        a.state = Recordings_State::Answered;
        const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
        if (question.kind == Recordings_Kind::Month_Days) {
            a.cell_s = kSecondsPerDay;
            a.flags.assign(d.Mon_Rec_Day, d.Mon_Rec_Day + kMonthCells);
        } else {
            a.cell_s = kHalfHourCell_s;
            a.flags.assign(d.IE_Data, d.IE_Data + kDayBarCells);
        }
    } else if (bar.refused[pbba_kind] != question.refused_before) {
        a.state = Recordings_State::Refused;
        a.refusal = PBBA_Refusal_Text(bar.refusal[pbba_kind]);
    }
    return a;
}

}  // namespace vistrel
