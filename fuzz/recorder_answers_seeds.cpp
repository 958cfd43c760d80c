// Writes the seed corpus of the recorder-answers target into a folder: the
// answers of a session as a recorder sends them (login, both connects, the
// machine-type record, mode answers, video bodies with real H.264 frames of a
// small picture) and a few malformed framings. The files are kept in the
// repository; run this again after a change of the answers' layout.
//   fuzz_recorder_answers_seeds DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "h264_test_stream.h"
#include "media/frame_head.h"
#include "media/play_fixture.h"
#include "media/vido_command_service.h"
#include "net/lan_service.h"
#include "net/scripted_peer.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"

namespace {

using namespace vistrel;
namespace vt = vistrel::testing;
using vt::Answer;
using vt::Bytes;
using vt::Concat;
using vt::Packet;
using vt::Record;
using vt::Text;

constexpr uint32_t kSession = 0x1234;  // the session the fuzz target logs in with

Bytes Records(uint32_t kind, std::initializer_list<Bytes> records) {
    return Answer(Packet(kind, kSession, Concat(records)));
}

Bytes Inet(uint32_t type, const Bytes& body) {
    Bytes b(32 + body.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], type);
    std::copy(body.begin(), body.end(), b.begin() + 32);
    return Record(kInetTag, b);
}

Bytes Second_Reply(uint32_t channels, uint32_t video_std, const char* model) {
    Bytes b(kInetReplySize, 0);
    put_u32le(&b[kInetChannelsAt], channels);
    put_u32le(&b[kInetLogoAt], 1);
    std::memcpy(&b[kInetOsTextAt], "[OS] 2.1", 8);
    std::memcpy(&b[kInetModelTextAt], model, std::strlen(model));
    put_u32le(&b[kInetVideoStdAt], video_std);
    return b;
}

Bytes By_Name(const std::string& name, const Bytes& data, uint32_t run_flag) {
    Bytes b(32 + kIctlNameHeadSize + data.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[8], kIctlTypeName);
    put_u32le(&b[12], run_flag);
    put_u32le(&b[32], static_cast<uint32_t>(kIctlNameHeadSize + data.size()));
    std::memcpy(&b[36], name.data(), name.size());
    std::copy(data.begin(), data.end(), b.begin() + 32 + kIctlNameHeadSize);
    return Record(kIctlTag, b);
}

Bytes Mach_Type(uint32_t numbered) {
    Bytes mach(kInetMachTypeSize, 0);
    put_u32le(&mach[kMachVideoStdAt], 25);
    put_u32le(&mach[kMachNumberedBodiesAt], numbered);
    put_u32le(&mach[kMachAudioOutputAt], 1);
    return By_Name("INet_Mach_Type_Data_W", mach, 1);
}

Bytes Icmd(uint32_t access, uint32_t mode, uint32_t use_mode, const Bytes& body) {
    Bytes b(32 + body.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], access);
    put_u32le(&b[8], mode);
    put_u32le(&b[12], use_mode);
    put_u32le(&b[16], 1);
    std::copy(body.begin(), body.end(), b.begin() + 32);
    return Record(kIcmdTag, b);
}

Bytes Live_Block(uint32_t split_mode, uint32_t channel) {
    Bytes b(kIcmdBlockSize, 0);
    put_u32le(&b[0], split_mode);
    put_u32le(&b[8], channel);
    put_u32le(&b[16], 176);
    put_u32le(&b[20], 144);
    return b;
}

Bytes Vido(uint32_t type, const Bytes& body) {
    Bytes r(kServiceHeadSize + kVidoSubHeadSize + body.size(), 0);
    put_u32le(&r[32], kSession);
    put_u32le(&r[36], type);
    std::copy(body.begin(), body.end(), r.begin() + 64);
    Make_Service_Head(r.data(), make_tag("VIDO"),
                      static_cast<uint32_t>(r.size() - kServiceHeadSize));
    return r;
}

// Video bodies of channel `channel` carrying `frames`, numbered from 1.
std::vector<Bytes> Video(const std::vector<vt::Frame>& frames, uint32_t channel,
                         uint32_t stream_kind) {
    std::vector<Bytes> bodies;
    uint32_t n = 0;
    for (const vt::Frame& frame : frames) {
        vt::Unit_Fields s;
        s.channel = channel;
        s.chan_seq = n + 1;
        s.cache_seq = n + 1;
        s.sec = 100 + n / 25;
        s.frame_in_sec = n % 25;
        s.frame_no = n;
        s.stamp = vt::kTestStamp + n / 25;
        s.width_mb = 11;
        s.height_mb = 9;
        s.camera = channel;
        s.picture_type = n == 0 ? kPictureKey : 1;
        s.stream_kind = stream_kind;
        s.payload = frame;
        bodies.push_back(Vido(kVidoTypeData, vt::Body(s)));
        ++n;
    }
    return bodies;
}

// The target's first byte: how the bytes arrive (see recorder_answers_fuzz.cpp).
constexpr uint8_t kWhole = 0x01;        // check sums put right, all in one read
constexpr uint8_t kRaw = 0x00;          // as they stand, all in one read
constexpr uint8_t kPieces122 = 0x05;    // check sums put right, reads of 122 bytes
constexpr uint8_t kPieces61Raw = 0x02;  // as they stand, reads of 61 bytes

bool Write(const std::string& dir, const char* name, uint8_t mode, const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fputc(mode, f) == mode &&
                    std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes first = Records(5, {Inet(kInetFirstConnect, Bytes(kInetReplySize, 0))});
    const Bytes second = Records(5, {Inet(kInetSecondConnect, Second_Reply(4, 1, "[N] 6008"))});
    const Bytes mach = Records(5, {Mach_Type(2)});
    vt::X264_Options options;
    options.width = 176;
    options.height = 144;
    options.keyint = 4;
    const std::vector<vt::Frame> frames = vt::X264_Stream(options, 4);
    const std::vector<Bytes> video = Video(frames, 0, kStreamKindLive);
    Bytes stream;
    for (const Bytes& body : video) stream = Concat({stream, Records(5, {body})});
    Bytes reversed;
    for (size_t i = video.size(); i-- > 0;) reversed = Concat({reversed, Records(5, {video[i]})});

    Bytes long_packet = Packet(5, kSession, Inet(kInetFirstConnect, Bytes(kInetReplySize, 0)));
    Bytes short_total = long_packet;
    put_u32le(&short_total[0], 64);  // total length below what Content-Length frames
    Bytes vido_info(kVidoInfoSize, 0);
    put_u32le(&vido_info[0x80], 0x20000);

    Bytes bad_sum = first;
    bad_sum[bad_sum.size() - kInetReplySize] ^= 0x55;  // a body byte, the sum unchanged

    struct Seed {
        const char* name;
        Bytes bytes;
        uint8_t mode = kWhole;
    };
    const Seed seeds[] = {
        {"login_answer", Answer(Packet(1, kSession))},
        {"login_answer_new_session", Answer(Packet(1, kSession + 1))},
        {"inet_first_connect", first},
        {"inet_second_connect", second},
        {"inet_second_connect_16_ntsc",
         Records(5, {Inet(kInetSecondConnect, Second_Reply(16, 0, "[N] 9016"))})},
        {"inet_disconnect", Records(5, {Inet(kInetDisconnect, Bytes(kInetReplySize, 0))})},
        {"session", Concat({first, second, mach})},
        {"ictl_mach_type", mach},
        {"ictl_ack", Records(5, {By_Name("INet_ACK_R", {1, 0, 0, 0}, 1)})},
        {"ictl_unknown_name", Records(5, {By_Name("No_Such_Control", {1, 2, 3}, 1)})},
        {"icmd_live_read", Records(5, {Icmd(kIcmdRead, kModeLive, kUseLive, Live_Block(1, 2))})},
        {"icmd_live_back", Records(5, {Icmd(kIcmdBack, kModeLive, kUseLive, Live_Block(4, 0))})},
        {"icmd_playback_write",
         Records(5, {Icmd(kIcmdWrite, kModePlayback, kUsePlayback, Bytes(kIcmdBlockSize, 0))})},
        {"icmd_setup_read",
         Records(5, {Icmd(kIcmdRead, kModeSetup, kUseSetup, Bytes(kIcmdSetupHeadSize + 4, 0))})},
        {"vdtt_titles", Records(5, {Record(kVdttTag, Bytes(64, 0x41))})},
        {"vido_info", Records(5, {Vido(kVidoTypeInfo, vido_info)})},
        {"vido_key_frame", Records(5, {video[0]})},
        {"vido_stream", stream},
        {"vido_stream_reversed", reversed},
        {"vido_one_packet", Records(3, {video[0], video[1], video[2]})},
        {"session_and_video", Concat({first, second, mach, stream})},
        {"poll_answer", Answer(Packet(2, kSession))},
        {"ignored_kinds", Concat({Answer(Packet(4, kSession)), Answer(Packet(6, kSession)),
                                  Answer(Packet(0, kSession))})},
        {"unknown_session", Answer(Packet(5, kSession + 7, Inet(kInetFirstConnect, {})))},
        {"bad_magic", Answer(Packet(5, kSession, {}, make_tag("QNLX")))},
        {"bad_connection_index", Answer(Packet(5, kSession, {}, kPacketMagic, 1))},
        {"total_below_content_length", Answer(short_total)},
        {"not_http", Text("HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nabc")},
        {"no_content_length", Text("HTTP/1.1 200 OK\r\nServer: dvr\r\n\r\n")},
        {"content_length_huge", Text("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n")},
        {"header_cut", Text("HTTP/1.1 200 OK\r\nContent-Len")},
        {"body_cut", Bytes(first.begin(), first.end() - 100)},
        {"check_sum_wrong", bad_sum, kRaw},
        {"session_raw", Concat({first, second, mach}), kRaw},
        {"session_and_video_in_pieces", Concat({first, second, mach, stream}), kPieces122},
        {"vido_stream_in_pieces_raw", stream, kPieces61Raw},
    };
    int failed = 0;
    for (const Seed& s : seeds) {
        if (!Write(dir, s.name, s.mode, s.bytes)) ++failed;
    }
    std::printf("%zu seeds written, %d failed\n", sizeof seeds / sizeof seeds[0], failed);
    return failed == 0 ? 0 : 1;
}
