// Fuzz target for the recorder's answers: any bytes as if read from the main
// socket of a logged-in connection, landing in the receive buffer where the
// socket read puts them. The ticks that follow cut HTTP answers out of the
// buffer, decode their packets, dispatch the records to the services' read
// handlers, deliver the video bodies in order from the receive cache and let
// the player assemble, decode and compose what arrives.
//
// One engine serves every input (building one opens the decoders and
// allocates megabytes of buffers); before each input everything an input can
// change is put back as a new connection finds it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "core/engine.h"
#include "core/headless_window.h"
#include "core/inet_main.h"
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

void Quiet(void*, const char*) {}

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
        INET_FormCreate(e);  // no skin file: the panel stays empty
    }

    // The engine as a fresh connection that has just logged in finds it.
    void Reset() {
        time.set_wall_us(kStartUs);
        e.clocks = Clock_Slots{};
        e.registry = Lan_Registry{};
        e.standins = Standins{};

        ILAN_PIVOT_STRUCT_H& old = e.ilan_pivot[0];
        ILAN_RCV_BUF_STRUCT_H rcv = std::move(old.rcv_buf);
        ILAN_CACHE_STRUCT_H store = std::move(old.rcv_cache.store);
        old = ILAN_PIVOT_STRUCT_H{};
        old.rcv_buf = std::move(rcv);
        old.rcv_cache.store = std::move(store);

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
    static Rig* rig = new Rig;  // kept to the end of the process, as the client keeps its engine
    rig->Reset();
    ILAN_PIVOT_STRUCT_H& record = rig->e.ilan_pivot[0];
    ILAN_RCV_BUF_STRUCT_H& buf = record.rcv_buf;
    // What one socket read can take: the free room of the receive buffer.
    const size_t taken = size < buf.capacity ? size : buf.capacity;
    if (taken != 0) std::memcpy(buf.area.get(), data, taken);
    buf.used = static_cast<uint32_t>(taken);
    int quiet = 0;
    for (int tick = 0; tick < kMaxTicks && quiet < kQuietTicks; ++tick) {
        const uint32_t before = buf.used;
        rig->Tick();
        quiet = buf.used == before ? quiet + 1 : 0;
    }
    return 0;
}
