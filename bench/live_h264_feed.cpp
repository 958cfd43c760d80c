// live_h264_feed: the recorder's live stream of one camera as a raw H.264
// (Annex B) stream on standard output, for another player to show beside the
// client (scripts/measure-live-mpv). It logs in like the client, receives
// over the client's own transport, and hands each frame out the moment it is
// taken from the stream, unpaced, polling every 2 ms instead of on the 30 ms
// tick, so the other player sees each frame as early as the network gives it.
//
//   live_h264_feed HOST:PORT [--user ID] [--camera N] [--seconds N]
// The password comes from VISTREL_PASSWORD (default 1234).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "media/play_service.h"
#include "services/icmd_command_service.h"

namespace {

using namespace vistrel;

int64_t Now_Us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Writes the length-prefixed NAL units of `frame` (up to `len` bytes, ending
// early at a zero length) with start codes.
void Write_Annex_B(const uint8_t* frame, uint32_t len) {
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    uint32_t at = 0;
    while (at + 4 <= len) {
        const uint32_t n = Be32(frame + at);
        if (n == 0 || n > len - at - 4) break;
        std::fwrite(kStart, 1, 4, stdout);
        std::fwrite(frame + at + 4, 1, n, stdout);
        at += 4 + n;
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", user = "admin";
    int port = 0, camera = 0;
    double seconds = 3600;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--user") == 0 && has_value) {
            user = argv[++i];
        } else if (std::strcmp(argv[i], "--camera") == 0 && has_value) {
            camera = std::atoi(argv[++i]) & 15;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && has_value) {
            seconds = std::atof(argv[++i]);
        } else if (const char* colon = std::strrchr(argv[i], ':'); colon != nullptr) {
            host.assign(argv[i], static_cast<size_t>(colon - argv[i]));
            port = std::atoi(colon + 1);
        }
    }
    if (port == 0) {
        std::fprintf(stderr,
                     "usage: live_h264_feed HOST:PORT [--user ID] [--camera N] "
                     "[--seconds N]\n");
        return 2;
    }
    const char* password = std::getenv("VISTREL_PASSWORD");
    HeadlessWindow window;
    SystemTimeSource time;
    Engine e(time, window);
    if (INET_FormCreate(e) != 0) return 1;
    ILAN_PIVOT_STRUCT_H& r = e.ilan_pivot[0];
    std::snprintf(r.address, sizeof r.address, "%s", host.c_str());
    r.port = static_cast<uint32_t>(port);
    std::snprintf(r.user_id, sizeof r.user_id, "%s", user.c_str());
    std::snprintf(r.password, sizeof r.password, "%s", password ? password : "1234");
    Connect_Ctrl(e, 0, 0);
    if (r.sub_state != 1) {
        std::fprintf(stderr, "live_h264_feed: cannot connect to %s:%d\n", host.c_str(), port);
        return 1;
    }
    PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    bool pressed = false;
    long frames = 0;
    const int64_t end = Now_Us() + static_cast<int64_t>(seconds * 1e6);
    while (Now_Us() < end) {
        // A frame left waiting by the last poll goes out now and counts as
        // shown, so the recorder's flow control moves on; the next one is
        // then held (due far ahead) until this loop hands it out.
        if (player.dec_len != 0) {
            Write_Annex_B(player.decode_buf.get(), player.dec_len);
            ++frames;
            player.dec_len = 0;
            e.vido_pivot.info.ack_tag = player.ack;
        }
        for (uint32_t c = 0; c < kPlayChannels; ++c)
            player.chan[c].due_ms = Play_Channel_Ms(e, c) + 5000;
        const uint32_t shown_before = player.ShowImageLive;
        vistrel::Timer10ms_Loop(e);
        // A frame that ends a resync is due at once and passed in the poll
        // itself; its bytes are still in the decode buffer.
        if (player.ShowImageLive != shown_before) {
            Write_Annex_B(player.decode_buf.get(), player.decode_size);
            ++frames;
        }
        if (!pressed && e.UI_Main_Doing.IE_M_CH != 0) {
            pressed = true;
            Key_Change_Write(e, 0, 16, 0, 0, camera, 0);
        }
        timespec ts{0, 2000000};
        nanosleep(&ts, nullptr);
    }
    std::fprintf(stderr, "live_h264_feed: %ld frames\n", frames);
    return 0;
}
