// Writes the seed corpus of the recorder-answers target into a folder: the
// answers of a session as a recorder sends them (login, both connects, the
// machine-type record, mode answers, video and audio bodies with real H.264
// frames of a small picture, settings records, titles, playback-bar cells,
// the backup mark, and the stream of the secondary channel) in each use mode
// the target starts in, and a few malformed framings. The files are kept in
// the repository; run this again after a change of the answers' layout.
//   fuzz_recorder_answers_seeds DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "media/frame_head.h"
#include "media/vido_command_service.h"
#include "net/lan_service.h"
#include "net/scripted_peer.h"
#include "seed_units.h"
#include "services/icmd_command_service.h"
#include "services/icmd_layout.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/pbba_command_service.h"
#include "services/vdtt_command_service.h"
#include "services/vdtt_layout.h"

namespace {

using namespace vistrel;
namespace vt = vistrel::testing;
using fuzz_seeds::kRecordingStart;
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

Bytes Mach_Type(uint32_t numbered, uint32_t secondary = 0) {
    Bytes mach(kInetMachTypeSize, 0);
    put_u32le(&mach[kMachSecondaryChannelAt], secondary);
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

// Answers carrying the video bodies of `frames` for camera 0, each unit
// padded to whole blocks as the recorder sends them, with an audio body
// after every second frame when `audio`; the bodies are numbered from 1 in
// the order they are sent.
Bytes Stream_Answers(const std::vector<vt::Frame>& frames, uint32_t stream_kind, bool audio) {
    Bytes out;
    uint32_t seq = 0;
    for (uint32_t n = 0; n < frames.size(); ++n) {
        vt::Unit_Fields s = fuzz_seeds::Frame_Fields(frames[n], n, kRecordingStart, stream_kind,
                                                     fuzz_seeds::Key_Frame(frames[n]));
        s.cache_seq = ++seq;
        out = Concat({out, Records(5, {Vido(kVidoTypeData, vt::Body(fuzz_seeds::Padded(s)))})});
        if (!audio || n % 2 != 1) continue;
        vt::Unit_Fields a = fuzz_seeds::Audio_Fields(n, kRecordingStart, stream_kind, n);
        a.cache_seq = ++seq;
        out = Concat({out, Records(5, {Vido(kVidoTypeData, vt::Body(fuzz_seeds::Padded(a)))})});
    }
    return out;
}

// The secondary channel's stream: the units one after the other, no heads
// around them, video serials and audio serials each counting on (the video
// serial jumps by 40 from frame `jump` on).
Bytes Secondary_Stream(const std::vector<vt::Frame>& frames, uint32_t stream_kind, bool audio,
                       uint32_t jump = ~0u) {
    Bytes out;
    for (uint32_t n = 0; n < frames.size(); ++n) {
        vt::Unit_Fields s = fuzz_seeds::Frame_Fields(frames[n], n, kRecordingStart, stream_kind,
                                                     fuzz_seeds::Key_Frame(frames[n]));
        if (n >= jump) s.rate_code = fuzz_seeds::Rate_With_Serial(n + 40);
        out = Concat({out, fuzz_seeds::Unit(s)});
        if (audio) {
            out = Concat({out, fuzz_seeds::Unit(fuzz_seeds::Audio_Fields(n, kRecordingStart,
                                                                         stream_kind, n + 1))});
        }
    }
    return out;
}

// An audio body of the backup whose frame head claims 64 blocks, four times
// what the body holds.
Bytes Audio_Claiming_More(uint32_t stream_kind, uint32_t seq) {
    vt::Unit_Fields a = fuzz_seeds::Audio_Fields(1, kRecordingStart, stream_kind, 1);
    a.cache_seq = seq;
    Bytes body = vt::Body(fuzz_seeds::Padded(a));
    put_u32le(&body[kVidoHeadSize + kFHeadLenWordAt], 64u << 16);
    return Records(5, {Vido(kVidoTypeData, body)});
}

// One unit group in one video body: a key frame, a predicted frame and an
// audio unit one after the other, the first head counting the two further.
Bytes Group_Answer(const std::vector<vt::Frame>& frames, uint32_t stream_kind) {
    Bytes key = fuzz_seeds::Unit(
        fuzz_seeds::Frame_Fields(frames[0], 0, kRecordingStart, stream_kind, true));
    key[kFHeadTypeByteAt] |= 2;
    const Bytes predicted = fuzz_seeds::Unit(
        fuzz_seeds::Frame_Fields(frames[1], 1, kRecordingStart, stream_kind, false));
    const Bytes audio =
        fuzz_seeds::Unit(fuzz_seeds::Audio_Fields(1, kRecordingStart, stream_kind, 1));
    const Bytes group = Concat({key, predicted, audio});
    Bytes body(kVidoHeadSize + group.size(), 0);
    VIDO_HEAD_STRUCT_H v;
    v.body_len = static_cast<uint32_t>(body.size());
    v.interval_ms = 40;
    v.chan_seq = 1;
    v.cache_seq = 1;
    Write_VIDO_Head(v, fixed_bytes<kVidoHeadSize>(body.data()));
    std::copy(group.begin(), group.end(), body.begin() + kVidoHeadSize);
    return Records(5, {Vido(kVidoTypeData, body)});
}

// A playback-bar record: sub-head, body head and `cells` cell words, the
// cell of every third day or half hour recorded.
Bytes Pbba(uint32_t kind, uint32_t access, uint32_t cells) {
    Bytes data(2 * cells, 0);
    for (uint32_t i = 0; i < cells; i += 3) put_u16le(&data[2 * i], 0x0001);
    Bytes b(kPbbaSubHeadSize + kPbbaBodyHeadSize + data.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], kind);
    put_u32le(&b[8], access);
    const PBBA_WINDOW_STRUCT_H window = PBBA_Window(kind < kPbbaKinds ? kind : 0, kRecordingStart);
    uint8_t* head = &b[kPbbaSubHeadSize];
    put_u32le(head, window.start);
    put_u32le(head + 4, window.end);
    if (access == kPbbaWrite) {
        put_u32le(head + 8, static_cast<uint32_t>(kPbbaBodyHeadSize + data.size()));
        put_u32le(head + 12, Check_Sum_Process(data.data(), data.size()));
    }
    std::copy(data.begin(), data.end(), b.begin() + kPbbaSubHeadSize + kPbbaBodyHeadSize);
    return Record(kPbbaTag, b);
}

// A settings record of `type` written by the recorder, its check sum right.
Bytes Setup_Write(uint32_t type, uint32_t length) {
    Bytes record(length, 0);
    for (uint32_t i = 0; i < length; ++i) record[i] = static_cast<uint8_t>('a' + i % 26);
    Bytes b(kIcmdSetupHeadSize + length, 0);
    put_u32le(&b[kIcmdSetupTypeAt], type);
    put_u32le(&b[kIcmdSetupLengthAt], kIcmdSetupHeadSize + length);
    put_u32le(&b[kIcmdSetupCheckSumAt], Check_Sum_Process(record.data(), length));
    std::copy(record.begin(), record.end(), b.begin() + kIcmdSetupHeadSize);
    return Icmd(kIcmdWrite, kModeSetup, kUseSetup, b);
}

// A title record: sub-head, chunk head and `data` from `offset` of `area`.
Bytes Vdtt(uint32_t operation, uint32_t access, uint32_t area, uint32_t offset, const Bytes& data,
           uint32_t asked = 0) {
    Bytes b(32 + kVdttBodyHeadSize + data.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[kVdttOperationAt], operation);
    put_u32le(&b[kVdttAccessAt], access);
    put_u32le(&b[kVdttAreaAt], area);
    uint8_t* chunk = &b[32];
    put_u32le(chunk + kVdttOffsetAt, offset);
    put_u32le(chunk + kVdttLengthAt, data.empty() ? asked : static_cast<uint32_t>(data.size()));
    put_u32le(chunk + kVdttCheckSumAt, Check_Sum_Process(data.data(), data.size()));
    std::copy(data.begin(), data.end(), b.begin() + 32 + kVdttBodyHeadSize);
    return Record(kVdttTag, b);
}

// The title data record: a title for each camera, the font and its ratio.
Bytes Title_Record() {
    Bytes t(kTitleDataSize, 0);
    for (int c = 0; c < kTitleChannels; ++c) {
        const std::string text = "CAM " + std::to_string(c + 1);
        std::copy(text.begin(), text.end(), t.begin() + kTitleTextAt + c * kTitleTextSize);
    }
    const char font[] = "Arial";
    std::copy(font, font + sizeof font - 1, t.begin() + kTitleFontNameAt);
    put_u32le(&t[kTitleFontRatioAt], static_cast<uint32_t>(kFontRatioDefault));
    return t;
}

// The backup mark data of a camera, its seed word set.
Bytes Watermark() {
    Bytes mark(160, 0);
    for (uint32_t i = 0; i < mark.size(); ++i) mark[i] = static_cast<uint8_t>(i * 7 + 1);
    return By_Name("INet_Watermark_Var_W", mark, 1);
}

// A secondary-channel input: the main socket's byte count, its bytes, then
// the secondary channel's bytes.
Bytes Two_Sockets(const Bytes& main, const Bytes& secondary) {
    Bytes count(4, 0);
    put_u32le(count.data(), static_cast<uint32_t>(main.size()));
    return Concat({count, main, secondary});
}

// The target's first byte: how the bytes arrive (see recorder_answers_fuzz.cpp).
constexpr uint8_t kWhole = 0x01;        // check sums put right, all in one read
constexpr uint8_t kRaw = 0x00;          // as they stand, all in one read
constexpr uint8_t kPieces122 = 0x05;    // check sums put right, reads of 122 bytes
constexpr uint8_t kPieces61Raw = 0x02;  // as they stand, reads of 61 bytes
// The use mode the target starts in (bits 5-6) and the secondary channel (bit 7).
constexpr uint8_t kPlayback = 1 << 5;
constexpr uint8_t kBackup = 2 << 5;
constexpr uint8_t kSetup = 3 << 5;
constexpr uint8_t kSecondary = 0x80;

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

    // A second-connect answer of a model without its own pacing, and the
    // main socket's answers for a recorder that streams over the secondary
    // channel. (A second-connect answer empties the player's stream buffer,
    // as the connection starts afresh: the secondary channel's seeds leave
    // it out, since their stream arrives at once.)
    const Bytes plain_second =
        Records(5, {Inet(kInetSecondConnect, Second_Reply(4, 1, "[H] 2004"))});
    const Bytes secondary_session = Concat({first, Records(5, {Mach_Type(2, 1)})});
    const std::vector<vt::Frame> small = fuzz_seeds::Small_Frames(6, 3);
    const Bytes mark = Records(5, {Watermark()});
    const Bytes title_data = Title_Record();
    Bytes titles_chunk_2(title_data.begin() + kVdttChunkMax, title_data.end());
    Bytes titles_chunk_1(title_data.begin(), title_data.begin() + kVdttChunkMax);
    Bytes setup_bad_sum = Records(5, {Setup_Write(4, kSetupDdnsSize)});
    setup_bad_sum[setup_bad_sum.size() - 1] ^= 0x20;  // a record byte, the sum unchanged
    Bytes noise(300, 0x5A);
    put_u32le(&noise[17], kFrameHeadMarker);  // a marker with no length behind it
    const Bytes gap_stream = Secondary_Stream(small, kStreamKindLive, false, 2);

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
        // Audio bodies between the frames of the live view.
        {"live_audio", Concat({first, plain_second, mach, Stream_Answers(small, 0, true)})},
        {"live_audio_own_pacing", Concat({first, second, mach, Stream_Answers(small, 0, true)})},
        // Remote playback: the stream, its audio and the playback bar. (The
        // seeds of playback and backup carry no second-connect answer: it
        // belongs to the connection and takes the panel back to live view.)
        {"playback_stream",
         Concat({first, mach, Stream_Answers(small, kStreamKindPlayback, true),
                 Records(5, {Pbba(kPbbaKindDay, kPbbaWrite, kPbbaDayCells)})}),
         kWhole | kPlayback},
        {"pbba_day_answer", Records(5, {Pbba(kPbbaKindDay, kPbbaWrite, kPbbaDayCells)}),
         kWhole | kPlayback},
        {"pbba_month_answer", Records(5, {Pbba(kPbbaKindMonth, kPbbaWrite, kPbbaMonthCells)}),
         kWhole | kPlayback},
        {"pbba_short_cells", Records(5, {Pbba(kPbbaKindDay, kPbbaWrite, 5)}), kWhole | kPlayback},
        {"pbba_refresh_and_request",
         Concat({Records(5, {Pbba(8, kPbbaWrite, 1)}),
                 Records(5, {Pbba(kPbbaKindDay, kPbbaRead, 0)})}),
         kWhole | kPlayback},
        // Settings records, some of them confirming what the pages applied.
        {"setup_answers",
         Concat({Records(5, {Setup_Write(1, kSetupBitrateSize)}),
                 Records(5, {Setup_Write(2, kSetupPppoeSize)}),
                 Records(5, {Setup_Write(4, kSetupDdnsSize)}),
                 Records(5, {Setup_Write(8, kSetupSmtpSize)}),
                 Records(5, {Setup_Write(16, kSetupSmtp2Size)})}),
         kWhole | kSetup},
        {"setup_answer_check_sum_wrong", setup_bad_sum, kRaw | kSetup},
        {"setup_answer_unknown_type", Records(5, {Setup_Write(32, 12)}), kWhole | kSetup},
        // Titles: the whole record, a chunked transfer and the recorder's requests.
        {"vdtt_whole_titles",
         Records(5, {Vdtt(kVdttOperationWhole, kVdttWrite, 0, 0, title_data)})},
        {"vdtt_chunks",
         Concat(
             {Records(5,
                      {Vdtt(kVdttOperationChunk, kVdttWrite, kVdttAreaTitles, 0, titles_chunk_1)}),
              Records(5, {Vdtt(kVdttOperationChunk, kVdttWrite, kVdttAreaTitles, kVdttChunkMax,
                               titles_chunk_2)}),
              Records(5, {Vdtt(kVdttOperationChunk, kVdttWrite, 1, 0, Bytes(kVdttChunkMax, 0x0F))}),
              Records(5, {Vdtt(kVdttOperationChunk, kVdttWrite, 4, 0, Bytes(700, 0xF0))})})},
        {"vdtt_requests",
         Concat({Records(5, {Vdtt(kVdttOperationWhole, kVdttRead, 1, 0, {}, kVdttChunkMax)}),
                 Records(5, {Vdtt(kVdttOperationChunk, kVdttRead, 2, 0, {}, 64)}),
                 Records(5, {Vdtt(kVdttOperationWhole, kVdttRead, kVdttAreaEnd, 0, {})})})},
        // The backup mark, then the download of the recording.
        {"ictl_watermark",
         Concat({mark, Records(5, {By_Name("INet_Watermark_Var_R", {0, 0, 0, 0}, 1)})})},
        {"backup_download",
         Concat({first, mark, mach, Stream_Answers(small, kStreamKindPlayback, true)}),
         kWhole | kBackup},
        // A second-connect answer takes the panel back to live view: the
        // download ends in the middle of its file.
        {"backup_then_second_connect",
         Concat({first, mark, Stream_Answers(small, kStreamKindPlayback, false), plain_second}),
         kWhole | kBackup},
        {"backup_download_in_pieces",
         Concat({first, mark, mach, Stream_Answers(small, kStreamKindPlayback, true)}),
         kPieces122 | kBackup},
        {"backup_unit_group", Concat({first, mark, Group_Answer(small, kStreamKindPlayback)}),
         kWhole | kBackup},
        {"backup_without_mark", Concat({first, Stream_Answers(small, kStreamKindPlayback, true)}),
         kWhole | kBackup},
        // Audio whose head claims more than its body brought: once handed
        // to the writer with the stale bytes of the decode buffer behind it.
        {"backup_audio_claiming_more",
         Concat({first, mark, Stream_Answers(small, kStreamKindPlayback, false),
                 Audio_Claiming_More(kStreamKindPlayback, 7)}),
         kWhole | kBackup},
        // The secondary channel's stream, in each use mode it serves.
        {"secondary_live",
         Two_Sockets(secondary_session, Secondary_Stream(small, kStreamKindLive, true)),
         kWhole | kSecondary},
        {"secondary_live_in_pieces",
         Two_Sockets(secondary_session, Secondary_Stream(small, kStreamKindLive, true)),
         kPieces122 | kSecondary},
        {"secondary_serial_gap", Two_Sockets(secondary_session, gap_stream), kWhole | kSecondary},
        {"secondary_noise",
         Two_Sockets({}, Concat({noise, Secondary_Stream(small, kStreamKindLive, false)})),
         kRaw | kSecondary},
        {"secondary_playback",
         Two_Sockets(secondary_session, Secondary_Stream(small, kStreamKindPlayback, true)),
         kWhole | kPlayback | kSecondary},
        {"secondary_backup",
         Two_Sockets(Concat({first, mark}), Secondary_Stream(small, kStreamKindPlayback, true)),
         kWhole | kBackup | kSecondary},
    };
    int failed = 0;
    for (const Seed& s : seeds) {
        if (!fuzz_seeds::Write_Seed(dir, s.name, s.mode, s.bytes)) ++failed;
    }
    std::printf("%zu seeds written, %d failed\n", sizeof seeds / sizeof seeds[0], failed);
    return failed == 0 ? 0 : 1;
}
