/*
 * Works out which seconds of a channel hold recordings, either from a daily pattern computed by
 * arithmetic or from a list of ranges, which can be read from a text file. The queries go through
 * Each_Piece, which walks the pattern or the list and hands each stretch, cut to the asked window,
 * to a callback. Cell_Word ORs the words it is handed, while Nearest_Recorded keeps the lowest
 * start or the highest end. The caller passes `now` to each query, and that caps the window.
 */
#include "sim/recordings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sim/stamp.h"

namespace vistrel::sim {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kHour = 3600;

// 2000-01-01, day 0 of the time stamps, was a Saturday. The stamps count
// 2000 as a common year, so from 1 March 2000 on (day 59) a stamp's day is
// one less than the days that really passed: the weekday counts that one.
bool Weekend(uint32_t day) {
    const uint64_t passed = day >= 59 ? uint64_t{day} + 1 : day;
    const uint64_t weekday = (passed + 6) % 7;  // 0 Sunday .. 6 Saturday
    return weekday == 0 || weekday == 6;
}

bool Odd_Day(uint32_t day) {
    return Date_Of(day * kDay).day % 2 == 1;
}

// One bound of a half-open range, widened so that now + 1 cannot wrap.
uint64_t Upto(uint32_t now) {
    return uint64_t{now} + 1;
}

}  // namespace

Recording_Schedule::Recording_Schedule(const Recording_Options& options, uint32_t made) {
    if (!options.ranges.empty()) {
        ranges_ = options.ranges;
        return;
    }
    // With no ranges and no days both sources stay empty, so every query finds nothing.
    if (options.days <= 0) return;
    pattern_ = true;
    days_ = options.days;
    const uint32_t today = made / kDay;
    const uint32_t back = static_cast<uint32_t>(options.days - 1);
    // The range counts today, so days = 30 made on day 100 starts at day 71; near day 0 it stops
    // at 0 instead of wrapping.
    first_day_ = (today > back ? today - back : 0) * kDay;
}

template <class F>
void Recording_Schedule::Each_Piece(int channel, uint32_t from, uint32_t to, F f) const {
    if (from >= to) return;
    // Cuts a stretch to [from, to) and drops it when nothing is left, so callbacks may take
    // p.start and p.end as they are, without checking the window again.
    auto clip = [&](uint32_t s, uint32_t e, uint16_t word) {
        const uint32_t cs = std::max(s, from), ce = std::min(e, to);
        if (cs < ce) f(Piece{cs, ce, word});
    };
    if (!pattern_) {
        for (const Recording_Range& r : ranges_)
            if (r.channel == channel) clip(r.start, r.end, r.kinds);
        return;
    }
    if (channel < 0 || channel > 15) return;
    // first_day_ is a midnight, so starting at this day is enough to keep earlier pieces out.
    const uint32_t first = std::max(from, first_day_);
    if (first >= to) return;
    // `to` is exclusive: a window ending exactly at midnight must not visit the day that begins
    // there.
    for (uint32_t day = first / kDay; day <= (to - 1) / kDay; ++day) {
        if (channel == 15 && Weekend(day)) continue;
        const uint32_t d0 = day * kDay;
        uint32_t t = d0;  // pieces follow one another through the day
        // `until` is an offset from midnight and each piece starts where the last one ended, so
        // the calls must stay in ascending order.
        auto piece = [&](uint32_t until, uint16_t word) {
            clip(t, d0 + until, word);
            t = d0 + until;
        };
        if (Odd_Day(day)) {
            piece(2 * kHour, kRecRegular);
            piece(4 * kHour, kCellOverwritten);
        }
        // Starts at 04:00 on odd days and at 00:00 on even ones, depending on where t stands.
        piece(12 * kHour, kRecRegular);
        piece(13 * kHour, kRecRegular | kRecMotion);
        if (channel == 0) {
            piece(18 * kHour, kRecRegular);
            piece(18 * kHour + 900, kRecRegular | kRecAlarm);
        }
        // Fills the rest of the day: from 18:15 on channel 0, from 13:00 on the others.
        piece(kDay, kRecRegular);
        if (day == UINT32_MAX / kDay) break;
    }
}

uint16_t Recording_Schedule::Word_At(int channel, uint32_t stamp, uint32_t now) const {
    return Cell_Word(channel, stamp, 1, now);
}

uint16_t Recording_Schedule::Cell_Word(int channel, uint32_t start, uint32_t length,
                                       uint32_t now) const {
    // The sum is taken in 64 bits so a late start cannot wrap. With start 1000, length 600 and now
    // 1200, the window ends at 1201 and second 1200 still counts.
    const uint64_t to = std::min(uint64_t{start} + length, Upto(now));
    if (to <= start) return 0;
    uint16_t word = 0;
    Each_Piece(channel, start, static_cast<uint32_t>(std::min<uint64_t>(to, UINT32_MAX)),
               [&](const Piece& p) { word |= p.word; });
    return word;
}

bool Recording_Schedule::Nearest_Recorded(int channel, uint32_t t, bool forward, uint32_t now,
                                          uint32_t* found) const {
    bool any = false;
    uint32_t best = 0;
    if (forward) {
        if (t > now) return false;
        Each_Piece(channel, t, static_cast<uint32_t>(std::min<uint64_t>(Upto(now), UINT32_MAX)),
                   [&](const Piece& p) {
                       // An overwritten stretch has a word of 0x20, which the mask turns into 0,
                       // so it is passed over.
                       if ((p.word & kRecKindMask) == 0) return;
                       // Listed ranges may overlap or stand in any order, so every piece is
                       // compared instead of taking the first. A piece already running at t was
                       // cut to start at t, which makes t itself the answer.
                       if (!any || p.start < best) best = p.start;
                       any = true;
                   });
    } else {
        // A t in the future searches back from now.
        const uint32_t last = std::min(t, now);
        Each_Piece(channel, 0, last == UINT32_MAX ? last : last + 1, [&](const Piece& p) {
            if ((p.word & kRecKindMask) == 0) return;
            if (!any || p.end - 1 > best) best = p.end - 1;
            any = true;
        });
    }
    // *found is left untouched when nothing was recorded.
    if (any) *found = best;
    return any;
}

bool Read_Recording_File(const std::string& path, std::vector<Recording_Range>* out,
                         std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the recording file " + path;
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        int camera = 0;
        DateTime a, b;
        unsigned kinds = kRecRegular;
        int tail = 0;
        // %n is not counted in the result, so a full line gives 13; tail is then the offset just
        // past the second time and any blanks, where KINDS would begin.
        const int got =
            std::sscanf(line.c_str(), "%d %d/%d/%d %d:%d:%d %d/%d/%d %d:%d:%d %n", &camera, &a.year,
                        &a.month, &a.day, &a.hour, &a.minute, &a.second, &b.year, &b.month, &b.day,
                        &b.hour, &b.minute, &b.second, &tail);
        const std::string where = path + ":" + std::to_string(n) + ": ";
        if (got != 13) {
            *error = where + "expected CAMERA YYYY/MM/DD hh:mm:ss YYYY/MM/DD hh:mm:ss [KINDS]";
            return false;
        }
        const std::string rest = line.substr(static_cast<size_t>(tail));
        if (!rest.empty()) {
            char* end = nullptr;
            const unsigned long k = std::strtoul(rest.c_str(), &end, 0);
            // Base 0 also accepts hex, so 0x1F is the same as 31. Anything after the number, even
            // a blank, refuses the line.
            if (end == rest.c_str() || *end != '\0' || k == 0 || k > kRecKindMask) {
                *error = where + "kinds must be a mask of 1 to 31";
                return false;
            }
            kinds = static_cast<unsigned>(k);
        }
        if (camera < 1 || camera > 16) {
            *error = where + "camera must be 1 to 16";
            return false;
        }
        Recording_Range r;
        r.channel = camera - 1;
        r.start = Stamp_Of(a);
        r.end = Stamp_Of(b);
        r.kinds = static_cast<uint16_t>(kinds);
        if (r.end <= r.start) {
            *error = where + "the end must come after the start";
            return false;
        }
        // Ranges are appended as they are read, so after a bad line *out still holds those from
        // the lines before it.
        out->push_back(r);
    }
    return true;
}

}  // namespace vistrel::sim
