/*
 * Reads playback-bar windows and builds the bodies that answer or ask for them. Read_Bar_Window
 * sets only the two times, so kind and channel must be filled in separately before
 * Build_Bar_Answer turns the window into cell words from the schedule.
 */
#include "sim/pbba_answers.h"

namespace vistrel::sim {

bool Read_Bar_Window(const uint8_t* body, size_t len, Bar_Window* w) {
    if (len < 8) return false;
    w->start = rd32(body);
    w->end = rd32(body + 4);
    return true;
}

bool Build_Bar_Answer(const Recording_Schedule& schedule, const Bar_Window& w, uint32_t now,
                      std::vector<uint8_t>* body) {
    if (w.kind >= kBarKinds || w.end <= w.start) return false;
    const uint32_t unit = kBarUnit[w.kind];
    // A window that does not end on a cell boundary answers its whole cells.
    const uint32_t cells = (w.end - w.start) / unit;
    if (cells == 0 || cells > kMaxBarCells) return false;
    body->assign(kPbbaHead + size_t{cells} * 2, 0);
    uint8_t* p = body->data();
    uint8_t* data = p + kPbbaHead;
    // Every channel number from 16 up is looked up as 16.
    const int channel = static_cast<int>(w.channel < 16 ? w.channel : 16);
    for (uint32_t i = 0; i < cells; ++i) {
        const uint16_t word = schedule.Cell_Word(channel, w.start + i * unit, unit, now);
        data[2 * i] = static_cast<uint8_t>(word);
        data[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
    wr32(p + 0, w.start);
    wr32(p + 4, w.end);
    wr32(p + 8, static_cast<uint32_t>(body->size()));
    // The sum covers the cells alone, so they must be filled in by now; the length word before it
    // counts the head too.
    wr32(p + 12, Sum_Bytes(data, size_t{cells} * 2));
    return true;
}

Bar_Window Window_Around(uint32_t kind, uint32_t channel, uint32_t time) {
    Bar_Window w;
    w.kind = kind;
    w.channel = channel;
    if (kind >= kBarKinds) return w;
    const uint32_t unit = kBarUnit[kind];
    // Kind 1 at time 100000 gives base 99900 and a window from 83700 to 116100.
    const uint32_t base = (time - unit) / unit * unit;
    w.start = base - unit * kBarRange[kind];
    w.end = base + unit * kBarRange[kind];
    return w;
}

std::vector<uint8_t> Build_Bar_Ask(uint32_t start, uint32_t end) {
    std::vector<uint8_t> body(kPbbaHead, 0);
    wr32(body.data(), start);
    wr32(body.data() + 4, end);
    return body;
}

}  // namespace vistrel::sim
