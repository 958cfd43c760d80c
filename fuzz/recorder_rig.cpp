#include "recorder_rig.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "engine/inet_main.h"
#include "media/audio_output.h"
#include "media/play_pb_clock.h"
#include "movie/backup_download.h"
#include "services/inet_control.h"
#include "skin/UI_A_Variable.h"

namespace vistrel::fuzz {

namespace {

constexpr uint32_t kSession = 0x1234;
constexpr uint64_t kStartUs = 1'700'000'000'000'000ull;
// The recording the playback and backup scenarios ask for: an hour from a
// day in 2026, where the seeds' units lie.
constexpr uint32_t kRecordingStart = 826'000'000;
constexpr uint32_t kRecordingSeconds = 3600;
// Setup records applied on the pages and not yet confirmed by the recorder
// (bit rate, DDNS, second e-mail record); the others arrive as new values.
constexpr uint32_t kPendingSetupTypes = 1 | 4 | 16;
constexpr uint32_t kPanelPeriod = 9;  // ticks between the panel's periodic steps
constexpr uint32_t kTickMs = 30;

void Quiet(void*, const char*) {}

// Puts a service record back to its start-up state, keeping its buffer.
template <typename T>
void Renew(T& record, std::unique_ptr<uint8_t[]> T::*buffer) {
    std::unique_ptr<uint8_t[]> kept = std::move(record.*buffer);
    record = T{};
    record.*buffer = std::move(kept);
}

void Empty_Loop(PLAY_LOOP_BUF_STRUCT_H& loop) {
    loop.write = 0;
    loop.read = 0;
}

void Non_Blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

Recorder_Rig::Recorder_Rig()
    : time_(kStartUs), engine_(std::make_unique<Engine>(time_, window_)), e_(*engine_) {
    e_.diagnostic_sink = Quiet;
    e_.sound_output = 0;
    // Damaged frames would have the decoder write a line about each to stderr.
    av_log_set_level(AV_LOG_QUIET);
    // No skin file: the panel stays empty.
    if (INET_FormCreate(e_) != 0) std::abort();
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "vistrel-fuzz-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) std::abort();
    backup_dir_ = pattern;
}

Recorder_Rig::~Recorder_Rig() {
    const bool released = secondary_lent_ && e_.ilan_pivot[0].qvrt_socket != secondary_near_;
    if (secondary_near_ >= 0 && !released) close(secondary_near_);
    if (secondary_far_ >= 0) close(secondary_far_);
    std::error_code error;
    std::filesystem::remove_all(backup_dir_, error);
}

void Recorder_Rig::Reset(Scenario scenario, bool secondary) {
    time_.set_wall_us(kStartUs);
    ticks_ = 0;
    Remove_Backup_Files();
    Take_Back_Secondary();
    Reset_Engine();
    Reset_Media();
    Reset_Backup();

    // The services in start-up order, then what connecting does.
    ILAN_Init(e_);
    INET_Init(e_);
    ICMD_Init(e_);
    VIDO_Init(e_);
    PLAY_Init(e_);
    VDTT_Init(e_);
    ICTL_Init(e_);
    Ctrl_Name_Pivot_Init(e_);
    PBBA_Init(e_);
    QVRT_Init(e_);
    DirectSound_Init(e_);
    Start_C_Time(e_.clocks, e_.time, 1);
    ILAN_PIVOT_STRUCT_H& record = e_.ilan_pivot[0];
    Add_PLAY_Image(e_, 0, record.port, 0, 0, record.address);
    Add_PLAY_Image(e_, 0, record.port, 0, 1, record.address);
    record.pictures_registered = 1;
    std::strcpy(record.address, "127.0.0.1");
    std::strcpy(record.user_id, "ad");
    std::strcpy(record.password, "7");
    record.sub_state = 1;
    record.session_number = kSession;
    record.login_state = kLoggedIn;
    record.reply_pending = 2;  // answer bytes arriving

    if (secondary) {
        Open_Secondary();
        put_u32le(e_.inet.INET_Mach_Type + kMachSecondaryChannelAt, 1);
        record.qvrt_socket = secondary_near_;
        secondary_lent_ = true;
        e_.qvrt.connected = 1;
        e_.qvrt.qvrt_vss.state = kQvrtRequested;
    }
    Enter(scenario);
    Audio_Publish_View(e_);
}

void Recorder_Rig::Reset_Engine() {
    e_.clocks = Clock_Slots{};
    e_.registry = Lan_Registry{};

    ILAN_PIVOT_STRUCT_H& old = e_.ilan_pivot[0];
    ILAN_RCV_BUF_STRUCT_H rcv = std::move(old.rcv_buf);
    ILAN_RCV_CACHE_STRUCT_H* cache = old.rcv_cache;  // emptied again by VIDO_Init
    old = ILAN_PIVOT_STRUCT_H{};
    old.rcv_buf = std::move(rcv);
    old.rcv_cache = cache;

    Renew(e_.inet, &INET_Service::inet_packet_buf);
    Renew(e_.icmd, &ICMD_Service::icmd_packet_buf);
    Renew(e_.ictl, &ICTL_Service::ictl_packet_buf);
    Renew(e_.vdtt, &VDTT_Service::vdtt_packet_buf);
    Renew(e_.pbba, &PBBA_Service::pbba_packet_buf);
    QVRT_STATE_STRUCT_H& q = e_.qvrt;
    q.qvrt_vss.state = kQvrtClosed;
    q.connecting = 0;
    q.connect_deadline_us = 0;
    q.connected = 0;

    e_.cover_display_vout = 1;
    e_.last_play_time = 0;
    e_.frame_init_flag = 0;
    e_.clear_image_flag = 0;
    e_.max_channels = 0;
    e_.isSetupSuccessful = 0;
    e_.Setup_Write_flag = 0;
    e_.UI_Main_Doing = UI_MAIN_DOING_STRUCT_H{};
    e_.ie_com = IE_COM_STRUCT_H{};
    e_.speed_dome = SPEED_DOME_STRUCT_H{};
    e_.month = MONTH_STRUCT_H{};
    Init_UI_Main_Doing(e_);
}

void Recorder_Rig::Reset_Media() {
    VIDO_PIVOT_STRUCT_H& vido = e_.vido_pivot;
    auto vido_buf = std::move(vido.vido_packet_buf);
    auto vido_snd = std::move(vido.vido_packet_snd_buf);
    vido = VIDO_PIVOT_STRUCT_H{};
    vido.vido_packet_buf = std::move(vido_buf);
    vido.vido_packet_snd_buf = std::move(vido_snd);
    PLAY_PIVOT_STRUCT_H& player = e_.play_pivot;
    PLAY_LOOP_BUF_STRUCT_H video = std::move(player.video);
    PLAY_LOOP_BUF_STRUCT_H audio = std::move(player.audio);
    auto decode = std::move(player.decode_buf);
    auto audio_tmp = std::move(player.audio_tmp_buf);
    player = PLAY_PIVOT_STRUCT_H{};
    player.video = std::move(video);
    player.audio = std::move(audio);
    Empty_Loop(player.video);
    Empty_Loop(player.audio);
    player.decode_buf = std::move(decode);
    player.decode_size = kPlayBufferSize;
    player.audio_tmp_buf = std::move(audio_tmp);

    // The decoders stay open; what they hold of the last input's stream goes.
    for (int n = 0; n < kDecoderInstances; ++n) {
        INET_VIDEO_STREAM_STRUCT_H& stream = e_.inet_decoder.stream[n];
        if (stream.context != nullptr) avcodec_flush_buffers(stream.context);
        stream.output_configured = 0;
        e_.inet_decoder.arm.exhausted[n] = 0;
    }
    uint8_t* rgb = e_.draw_image.rgb;
    e_.draw_image = DRAW_IMAGE_STRUCT_H{};
    e_.draw_image.rgb = rgb;
    e_.play_image = PLAY_IMAGE_STRUCT_H{};
    e_.picture_check = PICTURE_SIZE_CHECK_STRUCT_H{};
    e_.nowPlay_Time_Stamp = Time_Struct_HEADER{0, 0, 0, 0, 0, 0};

    // The audio step as a new connection finds it, with the sound switched on
    // so that accepted units reach the ring.
    AUDIO_PIVOT_STRUCT_H& a = e_.audio_pivot;
    a.mode = 0;
    a.started = 0;
    a.qvrt_serial = 0;
    a.channel = -1;
    a.on = 1;
    a.present = 0;
    a.close_display_avout = 1;
    a.view.valid = 0;
}

void Recorder_Rig::Reset_Backup() {
    e_.play_bu_pivot = PLAY_BU_PIVOT_STRUCT_H{};
    e_.INet_BackUp_Vsize_Change = 0;
    e_.INet_BackUp_Data_Time_Out = 0;
    e_.INet_BackUp_Data_Check_Count = 0;
    e_.INet_BackUp_Data_Check_Diff = 0;
    e_.backup_cl.count = 0;
    e_.backup_cl.used = 0;
    e_.backup_cl.video_units = 0;
    std::memset(e_.Frame_Data_Adjust_Check_Diff_Time, 0,
                sizeof e_.Frame_Data_Adjust_Check_Diff_Time);
    e_.backup_outcome = Backup_Outcome{};
    e_.isStartBackup = 0;
    e_.isFinishBackup = 0;
    QT_Writer& w = e_.qt_writer;
    w.QTI = QT_INF_STRUCT_H{};
    w.file_name.clear();
    w.write_failed = 0;
    w.write_errno = 0;
}

void Recorder_Rig::Enter(Scenario scenario) {
    ICMD_PIVOT_STRUCT_H& c = e_.icmd.icmd_pivot[0];
    switch (scenario) {
        case Scenario::kLive:
            break;
        case Scenario::kPlayback:
            INet_Use_Mode_Change(e_, c, kUsePlayback);
            INet_PB_Time_Follow(e_, c, kRecordingStart, 0);
            INet_PlayBack_Status_Change(e_, c, 1, 1);
            break;
        case Scenario::kBackup: {
            INet_Use_Mode_Change(e_, c, kUseBackup);
            INet_PB_Time_Follow(e_, c, kRecordingStart, 0);
            INet_PB_Time_Follow(e_, c, kRecordingStart + kRecordingSeconds, 1);
            const std::string path = backup_dir_ + "/backup.mov";
            if (INet_BackUp_Status_Change(e_, c, 1, path.c_str()) != 1) std::abort();
            break;
        }
        case Scenario::kSetup:
            INet_Use_Mode_Change(e_, c, kUseSetup);
            c.pending_mask = kPendingSetupTypes;
            break;
    }
}

size_t Recorder_Rig::Arrive_Main(const uint8_t* bytes, size_t n) {
    ILAN_RCV_BUF_STRUCT_H& buf = e_.ilan_pivot[0].rcv_buf;
    if (!buf.area || buf.used >= buf.capacity) return 0;
    n = std::min(n, size_t{buf.capacity - buf.used});
    std::memcpy(buf.area.get() + buf.used, bytes, n);
    buf.used += static_cast<uint32_t>(n);
    return n;
}

size_t Recorder_Rig::Arrive_Secondary(const uint8_t* bytes, size_t n) {
    // The client released the socket (the recorder's end counts as closed).
    if (!secondary_lent_ || e_.ilan_pivot[0].qvrt_socket != secondary_near_) return 0;
    const ssize_t sent = ::send(secondary_far_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent > 0 ? static_cast<size_t>(sent) : 0;
}

void Recorder_Rig::Tick() {
    e_.YUV_ptr = e_.window.Panel_Pixels();
    e_.draw_image.rgb = e_.window.Video_Pixels();
    chk_qvrt_recv(e_);
    Timer6_Process(e_);
    e_.sheetSec = 0;
    Timer3_Process(e_);
    // The audio thread's pass, taken here in turn with the tick so that a run
    // is repeatable; without a sound device the samples are dropped.
    Audio_Publish_View(e_);
    openAudio(e_);
    if (++ticks_ % kPanelPeriod == 0) {
        Timer4_Process(e_);
        PLAY_PB_Image_Service_Routine(e_);
    }
    time_.advance_ms(kTickMs);
}

void Recorder_Rig::Finish() {
    // Another use mode chosen during a download: the file gets its moov.
    INet_Backup_State_Change(e_, &e_.play_pivot, kBackupIdle);
}

uint32_t Recorder_Rig::Main_Waiting() const {
    return e_.ilan_pivot[0].rcv_buf.used;
}

uint32_t Recorder_Rig::Video_Read() const {
    return e_.play_pivot.video.read;
}

void Recorder_Rig::Take_Back_Secondary() {
    if (!secondary_lent_) return;
    secondary_lent_ = false;
    if (e_.ilan_pivot[0].qvrt_socket == secondary_near_) {
        // Bytes of the last input the client never read are not the next one's.
        uint8_t scrap[4096];
        while (::recv(secondary_near_, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
        }
        return;
    }
    // The client released the socket (closed it): its pair is done with.
    secondary_near_ = -1;
    close(secondary_far_);
    secondary_far_ = -1;
}

void Recorder_Rig::Open_Secondary() {
    if (secondary_near_ >= 0) return;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    secondary_near_ = pair[0];
    secondary_far_ = pair[1];
    Non_Blocking(secondary_far_);
}

void Recorder_Rig::Remove_Backup_Files() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(backup_dir_, error)) {
        std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace vistrel::fuzz
