// Fuzz target for the recorder's answers: any bytes as if read from the main
// socket of a logged-in connection, landing in the receive buffer where the
// socket read puts them. The ticks that follow cut HTTP answers out of the
// buffer, decode their packets, dispatch the records to the services' read
// handlers, deliver the video bodies in order from the receive cache and let
// the player assemble, decode and compose what arrives.
//
// The first byte of an input says how the rest arrives: bit 0 set has the
// target put right the check sum of every record it can find (so that
// mutated bodies reach the read handlers instead of stopping at the check
// sum), and bits 1 to 7 give the size of the socket reads (0: all at once,
// n: pieces of 61 × n bytes, one a tick), so that answers split over reads
// are parsed too.
//
// One engine serves every input (building one opens the decoders and
// allocates megabytes of buffers); before each input everything an input can
// change is put back as a new connection finds it.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "core/A_Function.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "core/time_source.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/vdtt_command_service.h"
#include "skin/UI_A_Variable.h"

namespace {

using namespace vistrel;

constexpr uint32_t kSession = 0x1234;
constexpr uint64_t kStartUs = 1'700'000'000'000'000ull;
// Answers are parsed one a tick, so ticks run while the receive buffer still
// shrinks, then a few more (a quarter of a second) for the player to pace and
// show the frames that arrived; never more than kMaxTicks.
constexpr int kMaxTicks = 4096;
constexpr int kQuietTicks = 8;

constexpr uint32_t kRepairCheckSums = 1;
constexpr size_t kReadPiece = 61;  // a prime, so pieces cut answers at changing places

void Quiet(void*, const char*) {}

// Finds `text` in [from, size) of `data`; size when it is not there.
size_t Find(const uint8_t* data, size_t from, size_t size, const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = from; i + n <= size; ++i) {
        if (std::memcmp(data + i, text, n) == 0) return i;
    }
    return size;
}

// Writes the right check sum into every record of every answer that frames
// whole: the answers are cut as the client cuts them, but leniently, so that
// a damaged one only stops the repair.
void Repair_Check_Sums(uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        const size_t end = Find(data, at, size, "\r\n\r\n");
        if (end == size) return;
        const size_t field = Find(data, at, end, "Content-Length: ");
        if (field == end) return;
        uint64_t length = 0;
        for (size_t i = field + 16; i < end && data[i] != '\r' && length < size; ++i) {
            if (data[i] >= '0' && data[i] <= '9') length = length * 10 + (data[i] - '0');
        }
        const size_t body = end + 4;
        if (length > size - body) return;
        uint8_t* packet = data + body;
        if (length >= kPacketHeadSize) {
            const uint32_t total = get_u32le(packet);
            const size_t limit = total < length ? total : static_cast<size_t>(length);
            size_t r = kPacketHeadSize;
            while (r + kServiceHeadSize <= limit) {
                const uint32_t record = get_u32le(packet + r);
                if (record < kServiceHeadSize || record > limit - r) break;
                put_u32le(packet + r + 8, Record_Check_Sum(packet + r + kServiceHeadSize,
                                                           record - kServiceHeadSize));
                r += record;
            }
        }
        at = body + static_cast<size_t>(length);
    }
}

// Puts a service record back to its start-up state, keeping its buffer.
template <typename T>
void Renew(T& record, std::unique_ptr<uint8_t[]> T::*buffer) {
    std::unique_ptr<uint8_t[]> kept = std::move(record.*buffer);
    record = T{};
    record.*buffer = std::move(kept);
}

void Renew_Loop(PLAY_LOOP_BUF_STRUCT_H& loop) {
    loop.write = 0;
    loop.read = 0;
}

struct Rig {
    ManualTimeSource time{kStartUs};
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;

    Rig() {
        e.diagnostic_sink = Quiet;
        // Damaged frames would have the decoder write a line about each to stderr.
        av_log_set_level(AV_LOG_QUIET);
        // No skin file: the panel stays empty.
        if (INET_FormCreate(e) != 0) std::abort();
    }

    // The engine as a fresh connection that has just logged in finds it.
    void Reset() {
        time.set_wall_us(kStartUs);
        e.clocks = Clock_Slots{};
        e.registry = Lan_Registry{};

        ILAN_PIVOT_STRUCT_H& old = e.ilan_pivot[0];
        ILAN_RCV_BUF_STRUCT_H rcv = std::move(old.rcv_buf);
        ILAN_RCV_CACHE_STRUCT_H* cache = old.rcv_cache;  // emptied again by VIDO_Init
        old = ILAN_PIVOT_STRUCT_H{};
        old.rcv_buf = std::move(rcv);
        old.rcv_cache = cache;

        Renew(e.inet, &INET_Service::inet_packet_buf);
        Renew(e.icmd, &ICMD_Service::icmd_packet_buf);
        Renew(e.ictl, &ICTL_Service::ictl_packet_buf);
        Renew(e.vdtt, &VDTT_Service::vdtt_packet_buf);
        VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
        auto vido_buf = std::move(vido.vido_packet_buf);
        auto vido_snd = std::move(vido.vido_packet_snd_buf);
        auto vido_tmp = std::move(vido.rcv_tmp_buf);
        vido = VIDO_PIVOT_STRUCT_H{};
        vido.vido_packet_buf = std::move(vido_buf);
        vido.vido_packet_snd_buf = std::move(vido_snd);
        vido.rcv_tmp_buf = std::move(vido_tmp);
        PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
        PLAY_LOOP_BUF_STRUCT_H video = std::move(player.video);
        PLAY_LOOP_BUF_STRUCT_H audio = std::move(player.audio);
        auto decode = std::move(player.decode_buf);
        auto audio_tmp = std::move(player.audio_tmp_buf);
        player = PLAY_PIVOT_STRUCT_H{};
        player.video = std::move(video);
        player.audio = std::move(audio);
        Renew_Loop(player.video);
        Renew_Loop(player.audio);
        player.decode_buf = std::move(decode);
        player.decode_size = kPlayBufferSize;
        player.audio_tmp_buf = std::move(audio_tmp);

        // The decoders stay open; what they hold of the last input's stream goes.
        for (int n = 0; n < kDecoderInstances; ++n) {
            INET_VIDEO_STREAM_STRUCT_H& stream = e.inet_decoder.stream[n];
            if (stream.context != nullptr) avcodec_flush_buffers(stream.context);
            stream.output_configured = 0;
            e.inet_decoder.arm.exhausted[n] = 0;
        }
        uint8_t* rgb = e.draw_image.rgb;
        e.draw_image = DRAW_IMAGE_STRUCT_H{};
        e.draw_image.rgb = rgb;
        e.play_image = PLAY_IMAGE_STRUCT_H{};
        e.cover_display_vout = 1;
        e.last_play_time = 0;
        e.frame_init_flag = 0;
        e.clear_image_flag = 0;
        e.max_channels = 0;
        e.isSetupSuccessful = 0;
        e.Setup_Write_flag = 0;
        e.UI_Main_Doing = UI_MAIN_DOING_STRUCT_H{};
        e.ie_com = IE_COM_STRUCT_H{};
        e.speed_dome = SPEED_DOME_STRUCT_H{};
        Init_UI_Main_Doing(e);

        // The services in start-up order, then what connecting does.
        ILAN_Init(e);
        INET_Init(e);
        ICMD_Init(e);
        VIDO_Init(e);
        PLAY_Init(e);
        VDTT_Init(e);
        ICTL_Init(e);
        Ctrl_Name_Pivot_Init(e);
        Start_C_Time(e.clocks, e.time, 1);
        ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
        Add_PLAY_Image(e, 0, record.port, 0, 0, record.address);
        Add_PLAY_Image(e, 0, record.port, 0, 1, record.address);
        record.pictures_registered = 1;
        std::strcpy(record.address, "127.0.0.1");
        std::strcpy(record.user_id, "ad");
        std::strcpy(record.password, "7");
        record.sub_state = 1;
        record.session_number = kSession;
        record.login_state = kLoggedIn;
        record.reply_pending = 2;  // answer bytes arriving
    }

    // The receive steps of the tick and everything after them; the send
    // step is left out, as there is no socket to send on.
    void Tick() {
        e.YUV_ptr = e.window.Panel_Pixels();
        e.draw_image.rgb = e.window.Video_Pixels();
        Timer6_Process(e);
        e.sheetSec = 0;
        Timer3_Process(e);
        time.advance_ms(30);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static Rig* rig = new Rig;  // kept to the end of the process, as the client keeps its engine
    static uint8_t* arriving = new uint8_t[kRcvBufSize];
    rig->Reset();
    const uint8_t mode = data[0];
    ++data;
    --size;
    // No more than the receive buffer can ever take.
    if (size > kRcvBufSize) size = kRcvBufSize;
    std::memcpy(arriving, data, size);
    if ((mode & kRepairCheckSums) != 0) Repair_Check_Sums(arriving, size);
    const size_t piece = (mode >> 1) == 0 ? size : kReadPiece * (mode >> 1);

    ILAN_RCV_BUF_STRUCT_H& buf = rig->e.ilan_pivot[0].rcv_buf;
    size_t sent = 0;
    int quiet = 0;
    for (int tick = 0; tick < kMaxTicks && (sent < size || quiet < kQuietTicks); ++tick) {
        // One socket read a tick: what has arrived, as far as the buffer has room.
        if (sent < size && buf.area && buf.used < buf.capacity) {
            size_t n = std::min({piece, size - sent, size_t{buf.capacity - buf.used}});
            std::memcpy(buf.area.get() + buf.used, arriving + sent, n);
            buf.used += static_cast<uint32_t>(n);
            sent += n;
        }
        const uint32_t before = buf.used;
        rig->Tick();
        quiet = buf.used == before ? quiet + 1 : 0;
    }
    return 0;
}
