/*
 * Gives the window and the command line a narrow way to start the engine, name its files and open
 * or end the one connection, held in ilan_pivot[0]. Connect writes the recorder's address and
 * account into that record and starts the connection; later ticks carry it on. The remaining verbs
 * set a flag or pass the call to the network, panel or diagnostic code.
 */
#include "engine/session_verbs.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/inet_main.h"
#include "net/inet_lan.h"
#include "net/login_answer_watch.h"
#include "skin/IE_COM.h"

namespace vistrel {

namespace {

// Copies at most `max_chars` bytes of `text` into a zeroed field.
template <size_t N>
void Copy_Field(char (&field)[N], const std::string& text, size_t max_chars) {
    static_assert(N > 0);
    std::memset(field, 0, N);
    // The N - 1 bound keeps the last zero byte as terminator whatever max_chars says; a user id of
    // 40 characters is cut to 31.
    std::memcpy(field, text.data(), std::min({text.size(), max_chars, N - 1}));
}

}  // namespace

Start_Result Start_Engine(Engine& e, const Start_Options& options) {
    e.sound_output = options.sound ? 1 : 0;
    // Set before INET_FormCreate so that lines said during start-up already reach the chosen sink.
    // A null sink leaves the present one in place.
    if (options.diagnostic_sink != nullptr) {
        e.diagnostic_sink = options.diagnostic_sink;
        e.diagnostic_context = options.diagnostic_context;
    }
    return INET_FormCreate(e) == 0 ? Start_Result::Started : Start_Result::Already_Started;
}

bool Recorder_Fields_Fit(const Recorder_Address& to) {
    return to.address.size() <= kAddressMaxChars && to.user_id.size() <= kUserIdMaxChars &&
           to.password.size() <= kPasswordMaxChars;
}

Connect_Result Connect(Engine& e, const Recorder_Address& to) {
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    // The old connection is dropped before its record is overwritten, and the new fields must all
    // be in place before Connect_Ctrl starts from them.
    ILAN_Disconnect(e, record);
    Copy_Field(record.address, to.address, kAddressMaxChars);
    record.port = to.port;
    Copy_Field(record.user_id, to.user_id, kUserIdMaxChars);
    Copy_Field(record.password, to.password, kPasswordMaxChars);
    Connect_Ctrl(e, 0, 0);
    // Pending is tested first: a connect still going on is neither open nor failed yet.
    if (record.connect_pending == 1) return Connect_Result::Under_Way;
    return record.sub_state == 1 ? Connect_Result::Open : Connect_Result::Failed;
}

void Disconnect(Engine& e) {
    ILAN_Disconnect(e, e.ilan_pivot[0]);
}

void Close_Connection(Engine& e) {
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    ILAN_Disconnect(e, record);
    CloseSocket(e, record);
}

void Show_Unconnected_Panel(Engine& e) {
    Init_UI_Main_IE(e);
    e.yuv2_paint.Bef_Mov.element = -2;
    e.yuv2_paint.Bef_Mov.instance = -2;
}

void Recorder_Changed(Engine& e) {
    // Only lowers the flag; it does not wait here for the thread to end.
    e.thread_run = 0;
}

void Forget_Sound(Engine& e) {
    e.audio_pivot.present = 0;
}

bool Watch_Login_Answer(Engine& e) {
    return ILAN_Login_Answer_Watch(e, e.ilan_pivot[0]);
}

namespace {

bool Fits(const std::string& path, const char (&field)[256]) {
    // Strictly less, to leave room for the terminator: 255 bytes fit, 256 do not.
    return path.size() < sizeof field;
}

void Put(char (&field)[256], const std::string& path) {
    std::memset(field, 0, sizeof field);
    // Copies without a bound of its own, so the caller must have checked the path with Fits.
    std::memcpy(field, path.data(), path.size());
}

}  // namespace

void Set_Diagnostic_Sink(Engine& e, void (*sink)(void* context, const char* line), void* context) {
    e.diagnostic_sink = sink;
    e.diagnostic_context = context;
}

void Say_Diagnostic(Engine& e, const std::string& line) {
    // Passed as an argument and not as the format, so a percent sign in the line is printed as it
    // stands.
    Diagnostic(e, "%s", line.c_str());
}

Files_Result Set_Engine_Files(Engine& e, const Engine_Files& files) {
    // All three checks come before the first Put, which is what keeps a refusal from leaving some
    // paths changed. With several too long, the first in this order is reported.
    if (!Fits(files.skin_file, e.YUV2_FileName)) return Files_Result::Skin_Too_Long;
    if (!Fits(files.dvr_file, e.DVR_FileName)) return Files_Result::Dvr_Too_Long;
    if (!Fits(files.backup_dir, e.APP_FileName)) return Files_Result::Backup_Too_Long;
    Put(e.YUV2_FileName, files.skin_file);
    Put(e.DVR_FileName, files.dvr_file);
    Put(e.APP_FileName, files.backup_dir);
    return Files_Result::Set;
}

}  // namespace vistrel
