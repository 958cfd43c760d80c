// The receive path of a live 704 x 576 (D1), 25 fps stream, from the bytes
// the socket read into the receive buffer to the decoder's input: the answer
// is cut out of the buffer, its service records dispatched, the VIDO body put
// through the receive cache into the player's stream buffer, taken out into
// the decode buffer and handed to libavcodec. Nothing is decoded: the program
// is linked with avcodec_send_packet and avcodec_receive_frame wrapped, so the
// path stops where libavcodec would take the packet.
//
// memcpy and memmove are wrapped too: every call our code makes on the path
// is counted (calls the compiler inlines, a few bytes of heads, are not).
// Counters per unit: bytes_copied (all counted bytes), unit_copies (calls
// that move at least half of the unit's VIDO body) and unit_bytes (the VIDO
// body's length). The copy that fills the receive buffer stands for recv and is
// not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/A_Function.h"
#include "core/bytes.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "media/arm.h"
#include "media/frame_head.h"
#include "media/inetplayer.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "net/packet_head.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"
#include "sim/video/live_video.h"

namespace {

bool g_counting = false;
uint64_t g_bytes = 0;
uint64_t g_unit_copies = 0;
uint64_t g_packets_sent = 0;
size_t g_unit_len = 0;  // the VIDO body now on its way

// A call that moves at least half the body copies the unit (a copy into or
// out of a loop buffer may come in two pieces, one of them that large).
void Count(size_t n) {
    if (!g_counting) return;
    g_bytes += n;
    if (2 * n >= g_unit_len) ++g_unit_copies;
}

}  // namespace

extern "C" {
void* __real_memcpy(void* d, const void* s, size_t n);
void* __real_memmove(void* d, const void* s, size_t n);
void* __wrap_memcpy(void* d, const void* s, size_t n) {
    Count(n);
    return __real_memcpy(d, s, n);
}
void* __wrap_memmove(void* d, const void* s, size_t n) {
    Count(n);
    return __real_memmove(d, s, n);
}
// The decoder takes nothing: the packet is where the path ends.
int __wrap_avcodec_send_packet(AVCodecContext*, const AVPacket*) {
    ++g_packets_sent;
    return 0;
}
int __wrap_avcodec_receive_frame(AVCodecContext*, AVFrame*) {
    return AVERROR(EAGAIN);
}
}

namespace {

using vistrel::Engine;

constexpr uint32_t kSession = 0x1234;
constexpr int kUnits = 100;  // four seconds
constexpr uint32_t kIntervalMs = 40;

// One answer as the recorder frames it, with the offsets of the fields that
// change from unit to unit.
struct Answer {
    std::vector<uint8_t> bytes;
    size_t record_at = 0;  // the service record (head, then body)
    uint32_t body_len = 0;
};

constexpr uint32_t kMaxPacket = 1u << 24;

// The HTTP-framed answer carrying one VIDO data body for `unit` (a frame
// head and the frame's bytes).
Answer Make_Answer(const std::vector<uint8_t>& unit, uint32_t sec, uint32_t frame) {
    const uint32_t body_len = vistrel::kVidoHeadSize + static_cast<uint32_t>(unit.size());
    const uint32_t record_body = vistrel::kVidoSubHeadSize + body_len;
    const uint32_t packet_len = vistrel::kPacketHeadSize + vistrel::kServiceHeadSize + record_body;
    const std::string http =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(packet_len) + "\r\n\r\n";
    Answer a;
    // The whole answer at once, its packet zeroed; a size the recorder could
    // never send would be a fault of this benchmark.
    const size_t packet_at = http.size();
    if (packet_len > kMaxPacket) std::abort();
    a.bytes.assign(packet_at + packet_len, 0);
    std::copy(http.begin(), http.end(), a.bytes.begin());
    uint8_t* packet = a.bytes.data() + packet_at;
    vistrel::ILAN_PACKET_HEAD_STRUCT_H head;
    head.total_length = packet_len;
    head.magic = vistrel::kPacketMagic;
    head.kind = vistrel::kKindRecords;
    head.session_number = kSession;
    vistrel::Write_Packet_Head(head, vistrel::fixed_bytes<vistrel::kPacketHeadSize>(packet));
    a.record_at = packet_at + vistrel::kPacketHeadSize;
    uint8_t* record = a.bytes.data() + a.record_at;
    uint8_t* sub = record + vistrel::kServiceHeadSize;
    vistrel::put_u32le(sub, kSession);
    vistrel::put_u32le(sub + 4, vistrel::kVidoTypeData);
    vistrel::VIDO_HEAD_STRUCT_H v;
    v.body_len = body_len;
    v.interval_ms = kIntervalMs;
    v.sec = sec;
    v.frame_in_sec = frame;
    uint8_t* body = sub + vistrel::kVidoSubHeadSize;
    vistrel::Write_VIDO_Head(v, vistrel::fixed_bytes<vistrel::kVidoHeadSize>(body));
    std::copy(unit.begin(), unit.end(), body + vistrel::kVidoHeadSize);
    a.body_len = body_len;
    return a;
}

// The stream's units: a key frame every `key_interval` frames.
std::vector<Answer> Answers(int key_interval) {
    std::vector<Answer> out;
    vistrel::sim::Live_Video video(16, 704, 576, 25, key_interval);
    video.Set_View(0, 0, 0);
    for (uint32_t i = 0; i < kUnits; ++i) {
        const uint32_t sec = 800000000 + i / 25;
        out.push_back(Make_Answer(video.Next_Unit(sec, i % 25), sec, i % 25));
    }
    return out;
}

// An engine logged in to no one, in live view of camera 0, with the decoder
// open: answers are put straight into its receive buffer.
class Receiver {
public:
    Receiver() : e_(std::make_unique<Engine>(time_, window_)) {
        Engine& e = *e_;
        vistrel::ILAN_Init(e);
        vistrel::INET_Init(e);
        vistrel::ICMD_Init(e);
        vistrel::VIDO_Init(e);
        vistrel::PLAY_Init(e);
        vistrel::Start_C_Time(e.clocks, time_, 1);
        vistrel::ILAN_PIVOT_STRUCT_H& rec = e.ilan_pivot[0];
        rec.session_number = kSession;
        rec.login_state = vistrel::kLoggedIn;
        vistrel::put_u32le(e.inet.INET_Mach_Type + vistrel::kMachVideoStdAt, 1);
        vistrel::put_u32le(e.inet.INET_Mach_Type + vistrel::kMachNumberedBodiesAt, 2);
        if (vistrel::Decode_File2(e, 0) != 0 || vistrel::ARM_Init(e, 704, 576) != 0) std::abort();
        e.draw_image.rgb = nullptr;  // nothing is composed
    }

    // One unit through the path; its order numbers are written into it
    // first, as the recorder numbers its bodies.
    void Receive(Answer& a) {
        Engine& e = *e_;
        ++seq_;
        g_unit_len = a.body_len;
        uint8_t* record = a.bytes.data() + a.record_at;
        uint8_t* body = record + vistrel::kServiceHeadSize + vistrel::kVidoSubHeadSize;
        vistrel::put_u32le(body + 0x0c, seq_);  // chan_seq
        vistrel::put_u32le(body + 0x20, seq_);  // cache_seq
        vistrel::Make_Service_Head(record, vistrel::make_tag("VIDO"),
                                   vistrel::kVidoSubHeadSize + a.body_len);
        vistrel::ILAN_PIVOT_STRUCT_H& rec = e.ilan_pivot[0];
        // This copy stands for recv: it is not counted.
        __real_memcpy(rec.rcv_buf.area.get(), a.bytes.data(), a.bytes.size());
        rec.rcv_buf.used = static_cast<uint32_t>(a.bytes.size());
        vistrel::Check_Rcv_Buf(e, rec, 0);
        vistrel::Check_Cache_Rcv(e, rec);
        time_.advance_ms(kIntervalMs);
        vistrel::PLAY_Service_Routine(e);
    }

    uint32_t Shown() const { return e_->play_pivot.ShowImageLive; }

private:
    vistrel::ManualTimeSource time_;
    vistrel::HeadlessWindow window_;
    std::unique_ptr<Engine> e_;
    uint32_t seq_ = 0;
};

// Arg: frames from one key frame to the next (25: the recorder's live
// stream; 1: key frames only, the largest units).
void BM_Receive_Path(benchmark::State& state) {
    std::vector<Answer> answers = Answers(static_cast<int>(state.range(0)));
    Receiver receiver;
    for (Answer& a : answers) receiver.Receive(a);  // the stream is going
    const uint64_t sent_before = g_packets_sent;
    g_bytes = 0;
    g_unit_copies = 0;
    uint64_t units = 0;
    uint64_t unit_bytes = 0;
    g_counting = true;
    for (auto _ : state) {
        Answer& a = answers[units % answers.size()];
        receiver.Receive(a);
        unit_bytes += a.body_len;
        ++units;
    }
    g_counting = false;
    const double n = static_cast<double>(units);
    state.counters["ns_per_unit"] =
        benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["unit_bytes"] = static_cast<double>(unit_bytes) / n;
    state.counters["bytes_copied"] = static_cast<double>(g_bytes) / n;
    state.counters["unit_copies"] = static_cast<double>(g_unit_copies) / n;
    // Every unit must reach the decoder's input, or the figures mean nothing.
    state.counters["to_decoder"] = static_cast<double>(g_packets_sent - sent_before) / n;
    if (g_packets_sent - sent_before != units)
        state.SkipWithError("units did not reach the decoder");
}
BENCHMARK(BM_Receive_Path)->Arg(25)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
