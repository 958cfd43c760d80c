#include "sim/session.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "sim/stamp.h"
#include "sim/user_key.h"

namespace vistrel::sim {
namespace {

constexpr const char* kMachTypeAsk = "INet_Mach_Type_Data_W";
constexpr const char* kMachTypeAnswer = "INet_Mach_Type_Data_R";

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Text past 511 characters is cut off here, so anything that may run long has to be joined on
    // outside this function.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

// A received text made safe for a log line.
std::string Printable(const std::string& s) {
    std::string out;
    // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second. A line feed (0x0A) becomes '?' too, so a
    // client's text can't start a new log line.
    for (char c : s) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

// Gives the stream a maker to call later instead of a source. The maker holds a reference to the
// core, so the core must outlive every stream built with it. With live video off the maker itself
// is null.
LiveStream::SourceMaker Source_For(RecorderCore& core) {
    if (!core.options.live_video) return nullptr;
    return [&core]() -> std::unique_ptr<UnitSource> {
        // The factory is read when the maker runs, so one put into core.make_source after the
        // session was made is still used.
        if (!core.make_source) return nullptr;
        std::unique_ptr<UnitSource> s = core.make_source(core.options);
        if (!s) {
            core.Log("live video unavailable: the encoder could not be opened");
            return s;
        }
        // Drawn on the recorder's thread, as the titles change.
        s->Set_Title_Images(
            [&core](int size_class, int camera) { return core.titles.Image(size_class, camera); });
        return s;
    };
}

}  // namespace

// The argument is moved into options first, so the body reads options and never o. Bytes of
// mach_type that aren't written here stay zero.
RecorderCore::RecorderCore(RecorderOptions o) : options(std::move(o)) {
    // Any standard other than 30 counts as 25 frames per second.
    fps = options.video_standard == 30 ? 30 : 25;
    const MachineTypeWords& m = options.mach;
    // Streaming over the secondary channel forces this word to 1; otherwise the configured word is
    // sent as it is.
    wr32(mach_type.data() + 12,
         options.secondary_channel ? 1u : static_cast<uint32_t>(m.secondary_channel));
    // A negative setting means "derive it": 30 frames per second gives 0 and 25 gives 1. A setting
    // of 0 or more is sent unchanged, even if it disagrees with fps.
    wr32(mach_type.data() + 396,
         static_cast<uint32_t>(m.video_standard >= 0 ? m.video_standard : (fps == 30 ? 0 : 1)));
    // The same rule with another fallback: a negative setting gives 2 when bodies are numbered and
    // 0 when they aren't.
    wr32(mach_type.data() + 404,
         static_cast<uint32_t>(m.numbered_bodies >= 0 ? m.numbered_bodies
                                                      : (options.numbered_bodies ? 2 : 0)));
    wr32(mach_type.data() + 480, static_cast<uint32_t>(m.audio_output_mode));
    make_source = Make_Live_Source;
    schedule = Recording_Schedule(options.recordings, Now_Stamp());
    for (size_t c = 0; c < options.titles.size(); ++c)
        titles.Set_Title(static_cast<int>(c), options.titles[c]);
    // Titles are read and written as a section of the setup store, which is why On_Title_Chunk
    // saves them through setup.Save(). Both callbacks hold this, so the core must stay at one
    // address.
    setup.Keep_Section(
        "title",
        [this](const std::string& rest, std::string* why) { return titles.Read_Line(rest, why); },
        [this](std::ostream& out, const std::string& key) { titles.Write_Lines(out, key); });
}

int64_t RecorderCore::Now_Ms() const {
    return options.clock_ms ? options.clock_ms() : Local_Clock_Ms();
}

// Kept apart from Now_Ms so that each clock can be replaced alone. This one judges the time in a
// user key; Now_Ms drives the login throttle, the stream and the recording stamps.
int64_t RecorderCore::Calendar_S() const {
    return options.calendar_s ? options.calendar_s() : static_cast<int64_t>(std::time(nullptr));
}

void RecorderCore::Log(const std::string& line) const {
    if (options.log) options.log(line);
}

// The budget runs on the steady clock: it is about the log's size, not the
// recorder's time, which a test may hold still.
void RecorderCore::Log_Limited(const std::string& line) const {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (quiet_log.Allow(now)) Log(line);
}

void RecorderCore::Log_Left_Out() const {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (const uint64_t n = quiet_log.Take_Left_Out(now); n != 0) {
        Log(Format("%llu lines about connections that did not log in were left out",
                   static_cast<unsigned long long>(n)));
    }
}

// The writer's limit leaves room for the HTTP header, because kMaxAnswer counts that header as
// well. The callbacks given to judge_ and later to stream_ hold this, so a session must not be
// moved once it is built.
Session::Session(RecorderCore& core, int id, std::string peer)
    : core_(core),
      id_(id),
      peer_(std::move(peer)),
      writer_(kMaxAnswer - AnswerWriter::kHttpHeaderMax),
      judge_([this](const std::string& what) {
          // This counter covers all sessions of the recorder; Info reports the judge's own count
          // for the one session.
          ++core_.stats.protocol_errors;
          Log("protocol error: " + what);
      }),
      stream_(Source_For(core), core.fps, core.options.numbered_bodies),
      play_clock_(core.schedule, core.fps),
      backup_clock_(core.schedule, core.fps) {
    stream_.Set_Paths(core.options.live_slot_16, core.options.stamp_correction);
    stream_.Set_Late_Bodies(core.options.late_bodies);
    stream_.Set_Holes(core.options.body_number_holes);
    // The "[N] 6" family's samples are signed; the others' unsigned.
    stream_.Set_Audio(core.options.audio, core.options.model.rfind('6', 0) == 0);
    // Gives a client that reads the live block before writing one a real picture size. The other
    // words stay zero, which Follow_View reads as split mode 0 on channel 0.
    wr32(live_.data() + 16, 704);
    wr32(live_.data() + 20, static_cast<uint32_t>(core.fps == 30 ? 480 : 576));
}

void Session::Log(const std::string& line) const {
    const std::string text = Format("conn %d: ", id_) + line;
    if (logged_in_) {
        core_.Log(text);
    } else {
        core_.Log_Limited(text);
    }
}

// Runs its checks from the outside in: head, login, session number, user key. A failed check
// returns kClose and leaves *answer unset, so the caller may read the answer only after kAnswer.
Session::Outcome Session::Handle(const uint8_t* packet, size_t n, const uint8_t** answer,
                                 size_t* answer_len) {
    PacketHead head;
    if (!Read_Packet_Head(packet, n, &head) || head.magic != kMagic || head.total_length != n) {
        judge_.Report("malformed packet head");
        Log("closing: malformed packet head");
        return Outcome::kClose;
    }
    // The judge sees the packet before the checks below, so packets that end in a close are judged
    // as well.
    judge_.Check_Packet(packet, n);
    // Login comes before the session check because it is what hands out the session number. A
    // client that is already logged in may log in again and gets a new number.
    if (head.kind == kKindLogin) return Login(head, answer, answer_len);
    if (!logged_in_) {
        judge_.Report(Format("packet of kind %u before login", head.kind));
        Log(Format("closing: packet of kind %u before login", head.kind));
        return Outcome::kClose;
    }
    if (head.session != session_) {
        judge_.Report(
            Format("packet for session %u, this connection holds %u", head.session, session_));
        Log(Format("closing: packet for session %u, this connection holds %u", head.session,
                   session_));
        return Outcome::kClose;
    }
    // Every head carries a fresh user key; a head whose key does not match
    // the logged-in account is not from that client.
    const Account& acc = core_.options.accounts[static_cast<size_t>(account_)];
    if (!Check_User_Key(head.user_key, acc.id, acc.password)) {
        judge_.Report("user key does not match the logged-in account");
        Log("closing: user key does not match the logged-in account");
        return Outcome::kClose;
    }
    // Counts only packets that passed every check; logins have returned before this point.
    ++requests_;
    // A packet of any other kind has its payload skipped but is still answered, so waiting records
    // and units go out with it.
    if (head.kind == kKindPoll || head.kind == kKindData3 || head.kind == kKindData) {
        Dispatch(packet + kPacketHeadSize, n - kPacketHeadSize);
    }
    Build_Answer(answer, answer_len);
    return Outcome::kAnswer;
}

Session::Outcome Session::Login(const PacketHead& head, const uint8_t** answer,
                                size_t* answer_len) {
    account_ = -1;
    logged_in_ = false;
    const int64_t skew = core_.options.max_key_skew_s;
    if (skew > 0 && !Key_Time_Fresh(head.user_key, core_.Calendar_S(), skew)) {
        return Refuse_Login(
            Format("login refused: the user key's time is more than %lld s from this clock "
                   "(a replayed login, or a client clock that is wrong)",
                   static_cast<long long>(skew)));
    }
    const std::string address = Peer_Address(peer_);
    const int64_t now = core_.Now_Ms();
    const int64_t wait_ms = core_.login_throttle.Wait_Ms(address, now);
    if (wait_ms > 0) {
        // Checked when this wait ends, whatever other logins do meanwhile.
        held_ = true;
        held_head_ = head;
        held_until_ms_ = now + wait_ms;
        Log(Format("login held for %lld ms: too many wrong logins from %s",
                   static_cast<long long>(wait_ms), address.c_str()));
        return Outcome::kHold;
    }
    return Check_Login(head, answer, answer_len);
}

Session::Outcome Session::Release(const uint8_t** answer, size_t* answer_len) {
    held_ = false;
    return Check_Login(held_head_, answer, answer_len);
}

Session::Outcome Session::Refuse_Login(const std::string& why) {
    ++core_.stats.logins_refused;
    Log(why);
    return Outcome::kClose;
}

Session::Outcome Session::Check_Login(const PacketHead& head, const uint8_t** answer,
                                      size_t* answer_len) {
    const auto& accounts = core_.options.accounts;
    int account = -1;
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (Check_User_Key(head.user_key, accounts[i].id, accounts[i].password)) {
            account = static_cast<int>(i);
            break;
        }
    }
    if (account < 0) {
        core_.login_throttle.Failure(Peer_Address(peer_), core_.Now_Ms());
        return Refuse_Login(accounts.empty() ? "login refused: no accounts configured"
                                             : "login refused: wrong user id or password");
    }
    const int64_t skew = core_.options.max_key_skew_s;
    if (skew > 0) {
        // A key is good for one connection: the same head again from
        // elsewhere within its window is a replay.
        switch (core_.used_keys.Take(head.user_key, id_, core_.Calendar_S(), skew)) {
            case KeyMemory::Use::kFirst:
                break;
            case KeyMemory::Use::kAgain:
                return Refuse_Login(
                    Format("login refused: this user key was already used within %lld s "
                           "(a replayed login)",
                           static_cast<long long>(skew)));
            case KeyMemory::Use::kFull:
                return Refuse_Login(
                    Format("login refused: %zu logins within %lld s, no room to remember more",
                           KeyMemory::kMaxKeys, static_cast<long long>(skew)));
        }
    }
    account_ = account;
    core_.login_throttle.Success(Peer_Address(peer_));
    // A new login starts a new session: nothing of the old one carries over.
    logged_in_ = true;
    judge_.Restart();
    connected_ = false;
    mach_type_sent_ = false;
    session_ = core_.next_session++;
    if (core_.next_session == 0) core_.next_session = 1;
    use_mode_ = 0;
    outbox_.clear();
    stream_.Stop();
    playing_ = false;
    upload_ = Title_Upload{};
    ++core_.stats.logins;
    Log(Format("login of user \"%s\", session %u",
               accounts[static_cast<size_t>(account_)].id.c_str(), session_));
    writer_.Begin(kKindLoginAnswer, session_);
    writer_.Finish(answer, answer_len);
    return Outcome::kAnswer;
}

// Splits the payload and serves its records in order. A damaged tail costs only itself: the
// records split off before it are still served. Each record must have a good check sum, a readable
// sub-head and this session's number, and one that fails is dropped without closing the
// connection.
void Session::Dispatch(const uint8_t* payload, size_t n) {
    std::vector<RecordView> records;
    if (!Split_Records(payload, n, &records)) Log("payload ends in a damaged record; rest dropped");
    for (const RecordView& rec : records) {
        // Judged before the drops below, so a record that isn't served can still be reported.
        judge_.Check_Record(rec, session_);
        ServiceRecord r;
        if (!rec.sum_ok) {
            Log(Format("%s record with a wrong check sum dropped", Tag_Text(rec.tag).c_str()));
            continue;
        }
        if (!Read_Service_Record(rec, &r)) {
            Log(Format("%s record without its sub-head dropped", Tag_Text(rec.tag).c_str()));
            continue;
        }
        if (r.session != session_) {
            Log(Format("%s record for session %u dropped", Tag_Text(rec.tag).c_str(), r.session));
            continue;
        }
        // Stream reports are left out of the command counters; On_Vido counts them itself.
        if (rec.tag == kTagVido) {
            On_Vido(r);
            continue;
        }
        ++commands_;
        ++core_.stats.commands_received;
        if (rec.tag == kTagInet) {
            On_Inet(r);
        } else if (rec.tag == kTagIcmd) {
            On_Icmd(r);
        } else if (rec.tag == kTagIctl) {
            On_Ictl(r);
        } else if (rec.tag == kTagPbba) {
            On_Pbba(r);
        } else if (rec.tag == kTagVdtt) {
            On_Vdtt(r);
        } else {
            Log(Format("%s record ignored (not served here)", Tag_Text(rec.tag).c_str()));
        }
    }
}

// Builds the sub-head from the current session number and the four words, appends the body and
// puts the record last in the outbox. It leaves with the next answer that has room for it. On_Ictl
// relies on the new record being at outbox_.back(), also when the oldest one was just dropped.
void Session::Queue_Record(uint32_t tag, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                           const uint8_t* body, size_t len) {
    if (outbox_.size() >= kMaxOutbox) {
        // A client that stopped asking for answers: keep the newest records.
        Log(Format("%s record dropped: %zu records already wait",
                   Tag_Text(outbox_.front().tag).c_str(), outbox_.size()));
        outbox_.pop_front();
    }
    Outgoing out{tag, std::vector<uint8_t>(kSubHeadSize + len, 0)};
    uint8_t* p = out.body.data();
    wr32(p + 0, session_);
    wr32(p + 4, w1);
    wr32(p + 8, w2);
    wr32(p + 12, w3);
    wr32(p + 16, w4);
    // Callers pass a null body with length 0, and memcpy must not be given a null pointer even for
    // no bytes.
    if (len != 0) std::memcpy(p + kSubHeadSize, body, len);
    outbox_.push_back(std::move(out));
}

void Session::On_Inet(const ServiceRecord& r) {
    uint8_t body[kInetBody] = {};
    switch (r.w1) {
        case kInetFirst:
            Log("INET first connect");
            wr32(body + 0, core_.options.session_role);
            wr32(body + 4, 1);
            Queue_Record(kTagInet, kInetFirst, 0, 0, 0, body, sizeof body);
            break;
        case kInetSecond: {
            Log("INET second connect");
            Identity id;
            // A fault mode can change the count told to the client; the view checks in this
            // session keep using options.channels.
            id.channels =
                Fault_Channels(core_.options.fault, static_cast<uint32_t>(core_.options.channels));
            id.logo = core_.options.logo;
            id.os = core_.options.os_version;
            id.serial = core_.options.serial;
            id.board = core_.options.board;
            id.model = core_.options.model;
            id.fps = static_cast<uint32_t>(core_.fps);
            Fill_Second_Reply(body, id);
            Queue_Record(kTagInet, kInetSecond, 0, 0, 0, body, sizeof body);
            // Set when the reply is queued, not when it is sent. No stream starts here: that takes
            // a later call of Follow_View, from the machine-type exchange or an ICMD packet.
            connected_ = true;
            break;
        }
        case kInetDisconnect:
            Log("INET disconnect");
            // mach_type_sent_ and use_mode_ keep their values, so after a new second connect the
            // next ICMD write can start the stream without another machine-type exchange.
            connected_ = false;
            stream_.Stop();
            break;
        default:
            Log(Format("INET type %u ignored", r.w1));
    }
}

// Serves two named requests and only logs other names. Both replies are laid out alike: a length
// word that includes the name head, the name from offset 4, then the data after kCtlNameHead
// bytes.
void Session::On_Ictl(const ServiceRecord& r) {
    NamedControl c;
    if (r.w2 != 0 || !Read_Named_Control(r, &c)) {
        Log(Format("ICTL record of type %u ignored", r.w2));
        return;
    }
    Log(Format("ICTL \"%s\" with %zu bytes, run flag %u", Printable(c.name).c_str(), c.data_len,
               c.run_flag));
    if (c.name == kMachTypeAsk) {
        // The client hands over its copy and asks for ours in return.
        Queue_Record(kTagIctl, 0, 0, 1, 0, nullptr, 0);
        // The record is queued empty and filled in place. No other record may be queued before the
        // filling is done, or back() would no longer be this one.
        Outgoing& out = outbox_.back();
        out.body.resize(kSubHeadSize + kCtlNameHead + kMachType, 0);
        uint8_t* b = out.body.data() + kSubHeadSize;
        wr32(b, static_cast<uint32_t>(kCtlNameHead + kMachType));
        // The name is copied without its terminating zero; resize has already cleared the field
        // around it.
        std::memcpy(b + 4, kMachTypeAnswer, std::strlen(kMachTypeAnswer));
        std::memcpy(b + kCtlNameHead, core_.mach_type.data(), kMachType);
        mach_type_sent_ = true;
        // This may be the last condition the stream waited for. Build_Answer puts waiting records
        // ahead of units, so the machine-type record leads the units in an answer that has room
        // for both.
        Follow_View();
    } else if (c.name == kWatermarkAsk) {
        // A request with fewer than four data bytes counts as one for camera 0.
        const uint32_t camera = c.data_len >= 4 ? rd32(c.data) : 0;
        if (core_.options.withhold_watermark) {
            Log(Format("backup mark data of camera %u withheld", camera));
            return;
        }
        Queue_Record(kTagIctl, 0, 0, 1, 0, nullptr, 0);
        Outgoing& out = outbox_.back();
        out.body.resize(kSubHeadSize + kCtlNameHead + kWatermarkRecord, 0);
        uint8_t* b = out.body.data() + kSubHeadSize;
        wr32(b, static_cast<uint32_t>(kCtlNameHead + kWatermarkRecord));
        std::memcpy(b + 4, kWatermarkAnswer, std::strlen(kWatermarkAnswer));
        // Only the low four bits choose the camera, which keeps it within 0 to 15: a request for
        // camera 17 is filled as camera 1. The reply goes out whether or not the recorder has that
        // channel.
        Fill_Watermark(b + kCtlNameHead, camera & 15);
    }
}

void Session::On_Vido(const ServiceRecord& r) {
    InfoReport info;
    if (r.w1 != 1 || !Read_Info_Report(r, &info)) return;
    ++info_reports_;
    last_credit_ = info.credit;
    last_ack_ = info.ack_tag;
    // The stream gets the client's credit and acknowledged tag; the copies above serve only Info.
    stream_.Report(info.credit, info.ack_tag);
}

// Handles the client's mode blocks. A Read queues our copy as a Back; a Write or a Back replaces
// our copy and makes the stream follow it.
void Session::On_Icmd(const ServiceRecord& r) {
    const uint32_t access = r.w1, mode = r.w2, sender_mode = r.w3;
    // Stored before anything can be refused, because Build_Answer hands this number to the stream
    // for the units of this very answer, also when the command itself is ignored.
    client_seq_ = r.w4;
    // Every ICMD packet a client makes clears its receive cache.
    if (core_.options.restart_numbering) stream_.Restart_Numbering();
    const int index = Mode_Use_Index(mode);
    Log(Format("ICMD %s %s, sequence %u, use mode %u", Access_Name(access), Mode_Name(mode),
               client_seq_, sender_mode));
    if (index < 0 || (access != kRead && access != kWrite && access != kBack)) {
        Log("ICMD with unknown access or mode ignored");
        return;
    }
    // Stays null for setup, whose records live in the core and not in a block of this session.
    uint8_t* block = mode == kModeLive       ? live_.data()
                     : mode == kModePlayback ? playback_.data()
                     : mode == kModeBackup   ? backup_.data()
                                             : nullptr;
    if (access == kRead) {
        if (block != nullptr) Queue_Icmd(kBack, mode, block, kModeBlock);
        // A setup read names the record type in its first word; a shorter body counts as type 0.
        if (mode == kModeSetup) Queue_Setup_Back(r.body_len >= 4 ? rd32(r.body) : 0);
        return;
    }
    if (mode == kModeSetup) {
        On_Setup_Write(r);
        if (access == kWrite) use_mode_ = sender_mode;
        Follow_View();
        return;
    }
    if (block != nullptr) {
        // Only a whole block is taken. A partial copy would mix old and new words, and memcpy
        // below always reads kModeBlock bytes.
        if (r.body_len != kModeBlock) {
            Log(Format("ICMD %s block of %zu bytes ignored", Mode_Name(mode), r.body_len));
            return;
        }
        std::memcpy(block, r.body, kModeBlock);
    }
    // A Back is the client's reply to a read of ours: it updates the block but must not switch the
    // mode. Only a Write moves the session between live, playback and backup.
    if (access == kWrite) use_mode_ = sender_mode;
    Follow_View();
}

// Takes a body of type, length and check sum followed by the record. Whatever becomes of a write,
// the Back at the end shows the record as stored, so a client whose record was refused sees the
// old values. Only a body shorter than its head gets no reply.
void Session::On_Setup_Write(const ServiceRecord& r) {
    if (r.body_len < kSetupHead) {
        Log("setup body without its head ignored");
        return;
    }
    const uint32_t type = rd32(r.body), len = rd32(r.body + 4), sum = rd32(r.body + 8);
    const int idx = Setup_Record_Index(type);
    const size_t rec_len = Setup_Record_Length(type);
    if (r.w1 == kBack) return;  // the client's answer to a read of ours
    if (idx >= 0 && rec_len != 0) {
        // Only a whole record with the right check sum is taken; its
        // contents (passwords among them) are never logged.
        const bool whole = len >= kSetupHead + rec_len && r.body_len >= kSetupHead + rec_len;
        const uint8_t* rec = r.body + kSetupHead;
        if (whole && Sum_Bytes(rec, rec_len) == sum) {
            const std::vector<uint8_t> bytes(rec, rec + rec_len);
            const std::string test = Mail_Test_Line(bytes);
            if (!test.empty()) {
                Log(test);  // a test request is not a change of settings
            } else if (core_.setup.Store(type, rec, rec_len)) {
                Log(Format("setup record of type %u stored", type));
            } else {
                Log(Format("setup record of type %u stored; the settings file could not be written",
                           type));
            }
        } else {
            Log(Format("setup record of type %u refused: short or wrong check sum", type));
        }
    }
    // A write is confirmed with a Back carrying the record as it now stands.
    Queue_Setup_Back(type);
}

// Stamps the packet with the current use mode, so a caller that changes use_mode_ must do so
// first. Our own numbers start at 1 and run on across logins.
void Session::Queue_Icmd(uint32_t access, uint32_t mode, const uint8_t* body, size_t len) {
    Queue_Record(kTagIcmd, access, mode, use_mode_, ++own_seq_, body, len);
}

void Session::Queue_Setup_Back(uint32_t type) {
    // Has room for records of up to 256 bytes; a longer record type needs a larger buffer.
    uint8_t body[kSetupHead + 256] = {};
    const int idx = Setup_Record_Index(type);
    size_t rec_len = 0;
    wr32(body, type);
    // An unknown type is answered with the head alone: its own type, a length of kSetupHead and a
    // check sum of 0.
    if (idx >= 0) {
        const std::vector<uint8_t>& rec = core_.setup.Record(type);
        rec_len = rec.size();
        std::memcpy(body + kSetupHead, rec.data(), rec_len);
        wr32(body + 8, Sum_Bytes(rec.data(), rec_len));
    }
    wr32(body + 4, static_cast<uint32_t>(kSetupHead + rec_len));
    Queue_Icmd(kBack, kModeSetup, body, kSetupHead + rec_len);
}

// Changes the view from the recorder's side. Our copy of the block is altered first, then sent as
// a Write, and the stream follows at once without waiting for the client's reply.
void Session::Queue_Live_Write(const LiveBlock& b, uint32_t use_mode) {
    wr32(live_.data() + 0, b.split_mode);
    wr32(live_.data() + 4, b.split_first);
    wr32(live_.data() + 8, b.channel);
    wr32(live_.data() + 12, b.channel_mask);
    wr32(live_.data() + 16, b.width);
    wr32(live_.data() + 20, b.height);
    use_mode_ = use_mode;
    Log(Format("sending live write: split %u first %u channel %u", b.split_mode, b.split_first,
               b.channel));
    Queue_Icmd(kWrite, kModeLive, live_.data(), kModeBlock);
    Follow_View();
}

// Only a setup read has a body, which names the record type in arg; for other modes arg is unused.
// Build_Answer holds units back from the answer that carries this read.
void Session::Queue_Read(uint32_t mode, uint32_t arg) {
    Log(Format("sending %s read", Mode_Name(mode)));
    if (mode == kModeSetup) {
        uint8_t body[kSetupHead] = {};
        wr32(body, arg);
        wr32(body + 4, kSetupHead);
        Queue_Icmd(kRead, mode, body, sizeof body);
    } else {
        Queue_Icmd(kRead, mode, nullptr, 0);
    }
}

// Stops the stream now, while the record waits for the next answer. The connection isn't closed
// here.
void Session::Queue_Disconnect() {
    Log("sending disconnect");
    Queue_Record(kTagInet, kInetDisconnect, 0, 0, 0, nullptr, 0);
    connected_ = false;
    stream_.Stop();
}

// A Read is answered from the recording schedule. A Write is the reply to a question from
// Queue_Bar_Read and is only compared with it and counted.
void Session::On_Pbba(const ServiceRecord& r) {
    Bar_Window w;
    w.kind = r.w1;
    w.channel = r.w3;
    if (!Read_Bar_Window(r.body, r.body_len, &w)) {
        Log(Format("PBBA record of kind %u without its window ignored", w.kind));
        return;
    }
    if (r.w2 == kPbbaRead) {
        std::vector<uint8_t> body;
        if (!Build_Bar_Answer(core_.schedule, w, core_.Now_Stamp(), &body)) {
            Log(Format("PBBA read of kind %u, window %u..%u not answered", w.kind, w.start, w.end));
            return;
        }
        ++bar_reads_;
        // A cell takes two bytes, so 96 bytes after the head are logged as 48 cells.
        Log(Format("PBBA read of kind %u for channel %u: %zu cells", w.kind, w.channel,
                   (body.size() - kPbbaHead) / 2));
        Queue_Record(kTagPbba, w.kind, kPbbaWrite, w.channel, 0, body.data(), body.size());
    } else if (r.w2 == kPbbaWrite) {
        // The client's answer to a Read of ours: the window we asked for,
        // echoed back without data.
        ++bar_answers_;
        // A kind past the table must not index it and counts as a mismatch. The choice yields a
        // copy, which the reference keeps alive to the end of the block.
        const Bar_Window& a = w.kind < kBarKinds ? asked_[w.kind] : Bar_Window{};
        const bool same = w.kind < kBarKinds && a.start == w.start && a.end == w.end &&
                          r.body_len >= kPbbaHead && rd32(r.body + 8) == kPbbaHead;
        if (!same) {
            ++bar_mismatches_;
            Log(Format("PBBA window of kind %u answered as %u..%u, not as asked", w.kind, w.start,
                       w.end));
        }
    } else {
        Log(Format("PBBA record with access %u ignored", r.w2));
    }
}

void Session::On_Vdtt(const ServiceRecord& r) {
    Vdtt_Record v;
    if (!Read_Vdtt(r, &v) || v.operation > kVdttWhole || v.access > kVdttWrite) {
        Log("VDTT record that does not hold together ignored");
        return;
    }
    if (v.operation == kVdttChunk && v.access == kVdttRead) {
        // Whatever the area, a read of the client asks for the title data.
        Log("VDTT read: sending the title data record");
        const std::vector<uint8_t> body = Vdtt_Whole_Body(core_.titles.Data());
        Queue_Record(kTagVdtt, kVdttWhole, kVdttWrite, kAreaWhole, 0, body.data(), body.size());
    } else if (v.operation == kVdttChunk) {
        On_Title_Chunk(v);
    } else if (v.access == kVdttWrite) {
        judge_.Report("VDTT whole record the recorder did not ask for");
    } else {
        judge_.Report("VDTT next-chunk request while nothing is sent to the client");
    }
}

// Feeds one chunk to upload_ and acts on the step it returns. The shared titles are replaced only
// when the upload is complete, so other sessions never see half a set.
void Session::On_Title_Chunk(const Vdtt_Record& chunk) {
    const Title_Upload::Step step = upload_.Take(chunk);
    if (!step.fault.empty()) judge_.Report(step.fault);
    if (!step.note.empty()) Log(step.note);
    if (step.complete) {
        core_.titles.Replace(upload_.Data(), upload_.Sets());
        std::string shown;
        for (int c = 0; c < kTitleChannels; ++c) {
            const std::string t = core_.titles.Title(c);
            // Channels are logged from 1, so index 0 appears as 1, and empty titles are left out.
            if (!t.empty()) shown += Format(" %d \"%s\"", c + 1, Printable(t).c_str());
        }
        Log("titles uploaded:" + (shown.empty() ? std::string(" all empty") : shown));
        // Has to come after Replace, because saving writes the titles the core holds at that
        // moment.
        if (!core_.setup.Save()) Log("the settings file could not be written");
    }
    // When the step calls for a reply, it asks the client for the next offset and length.
    if (!step.answer) return;
    const std::vector<uint8_t> body = Vdtt_Read_Body(step.next.offset, step.next.length);
    Queue_Record(kTagVdtt, kVdttWhole, kVdttRead, step.next.area, 0, body.data(), body.size());
}

void Session::Queue_Bar_Read(const Bar_Window& w) {
    if (w.kind >= kBarKinds) return;
    // Remembered so that On_Pbba can compare the reply. There is one place per kind: a second
    // question replaces the first, and a late reply to the first then counts as a mismatch if its
    // window differs.
    asked_[w.kind] = w;
    const std::vector<uint8_t> body = Build_Bar_Ask(w.start, w.end);
    Log(Format("asking for the PBBA window of kind %u", w.kind));
    Queue_Record(kTagPbba, w.kind, kPbbaRead, w.channel, 0, body.data(), body.size());
}

// Picks the cameras to play, sets the playback clock and points the stream at it. playing_ still
// tells the state before this command, so it separates entering playback from a command given
// during it.
void Session::Follow_Playback() {
    const bool entering = !playing_;
    const int channels = core_.options.channels;
    const uint32_t channel = rd32(playback_.data() + 8);
    if (channel >= static_cast<uint32_t>(channels)) {
        Log(Format("playback channel %u is not on this recorder; nothing played", channel));
        stream_.Stop();
        playing_ = false;
        return;
    }
    LiveView v;
    v.channel = static_cast<int>(channel);
    if (entering) {
        // Playback shows what live view showed when it asks for that page's
        // first camera: a split page stays one. Any other camera is played
        // alone, as the playback block names it (a client shows only the
        // playback channel's pictures).
        const uint32_t split = rd32(live_.data() + 0), first = rd32(live_.data() + 4);
        // With live split mode 1 from camera 4, playback of channel 4 keeps the page and plays
        // cameras 4 to 7, while playback of channel 5 shows that camera alone.
        if (split >= 1 && split <= 3 && first < 16 && first == channel) {
            v.split_mode = static_cast<int>(split);
            v.split_first = static_cast<int>(first);
        }
    } else if (channel == play_channel_) {
        v = play_view_;  // a channel key leaves the split page
    }
    std::vector<int> cameras;
    if (v.split_mode == 0) {
        cameras.push_back(v.channel);
    } else {
        // Split modes 1, 2 and 3 hold 4, 9 and 16 cameras. The page ends at the last channel: 8
        // channels with mode 2 from camera 4 give cameras 4 to 7, not nine.
        const int n = v.split_mode == 1 ? 4 : (v.split_mode == 2 ? 9 : 16);
        for (int i = 0; i < n && v.split_first + i < channels; ++i)
            cameras.push_back(v.split_first + i);
    }
    play_view_ = v;
    play_channel_ = channel;
    play_clock_.Set_Cameras(std::move(cameras));
    // The first two words are signed and the third is not, so the casts must stay.
    play_clock_.Set_Block(static_cast<int32_t>(rd32(playback_.data() + 12)),
                          static_cast<int32_t>(rd32(playback_.data() + 16)),
                          rd32(playback_.data() + 20), entering);
    // The picker ignores the time it is passed and reads the core's clock on each call. It is set,
    // like the clock's cameras and position, before Set_View starts the stream again.
    stream_.Set_Picker(
        [this](int64_t, uint32_t* stamp, uint32_t* frame_no) {
            return play_clock_.Next(core_.Now_Stamp(), stamp, frame_no);
        },
        1);
    stream_.Set_View(v, core_.Now_Ms());
    if (entering) {
        // A recorder may ask the client which month it is looking at.
        Queue_Bar_Read(Window_Around(4, channel, rd32(playback_.data() + 20)));
    }
    playing_ = true;
}

void Session::Follow_Backup() {
    const uint32_t channel = rd32(backup_.data() + 8), status = rd32(backup_.data() + 12);
    const uint32_t start = rd32(backup_.data() + 16), end = rd32(backup_.data() + 20);
    if (status != 1) {
        if (backing_up_) Log("backup download stopped");
        backing_up_ = false;
        stream_.Stop();
        return;
    }
    if (channel >= static_cast<uint32_t>(core_.options.channels) || end <= start) {
        Log(Format("backup of channel %u from %u to %u is not on this recorder; nothing sent",
                   channel, start, end));
        backing_up_ = false;
        stream_.Stop();
        return;
    }
    // A command that leaves the backup block as it was (another mode's
    // write, the same block again) goes on with the download under way.
    if (backing_up_ && backup_of_ == std::array<uint32_t, 3>{channel, start, end}) return;
    backup_of_ = {channel, start, end};
    Log(Format("backup download of channel %u from %u to %u", channel, start, end));
    backup_clock_.Set(static_cast<int>(channel), start, end);
    stream_.Set_Picker(
        [this](int64_t, uint32_t* stamp, uint32_t* frame_no) {
            return backup_clock_.Next(core_.Now_Stamp(), stamp, frame_no);
        },
        1);
    const FaultMode fault = core_.options.fault;
    stream_.Set_Unit_Lie([fault](std::vector<uint8_t>& unit, bool sound, uint64_t pictures) {
        Fault_Backup_Unit(fault, unit, sound, pictures);
    });
    LiveView v;
    v.channel = static_cast<int>(channel);
    stream_.Set_Unpaced(true);
    stream_.Set_View(v, core_.Now_Ms());
    backing_up_ = true;
    backup_units_from_ = stream_.Units_Sent();
    backup_silent_ = false;
    backup_end_told_ = false;
}

void Session::Follow_View() {
    if (connected_ && mach_type_sent_ && use_mode_ == 2) {
        playing_ = false;
        Follow_Backup();
        return;
    }
    stream_.Set_Unpaced(false);
    stream_.Set_Unit_Lie(nullptr);
    backing_up_ = false;
    if (connected_ && mach_type_sent_ && use_mode_ == 1) {
        Follow_Playback();
        return;
    }
    playing_ = false;
    stream_.Set_Picker(nullptr, 0);
    if (!connected_ || !mach_type_sent_ || use_mode_ != 0) {
        stream_.Stop();
        return;
    }
    LiveView v;
    v.split_mode = static_cast<int>(rd32(live_.data() + 0));
    v.split_first = static_cast<int>(rd32(live_.data() + 4));
    v.channel = static_cast<int>(rd32(live_.data() + 8));
    const int channels = core_.options.channels;
    if (v.split_mode < 0 || v.split_mode > 3 || v.split_first < 0 || v.split_first >= 16 ||
        v.channel < 0 || v.channel >= channels) {
        Log(Format("live view split %d first %d channel %d is not on this recorder; kept %s",
                   v.split_mode, v.split_first, v.channel,
                   stream_.Active() ? "the previous view" : "no stream"));
        return;
    }
    // Every client command changes the link tag the client accepts, so the
    // stream starts again from a key frame even when the view stays.
    streamed_ = v;
    stream_.Set_View(v, core_.Now_Ms());
}

void Session::Build_Answer(const uint8_t** answer, size_t* answer_len) {
    if (core_.inject_login) {
        core_.inject_login = false;
        Log("injected login answer");
        writer_.Begin(kKindLoginAnswer, session_);
        writer_.Finish(answer, answer_len);
        return;
    }
    if (core_.inject_answer) {
        core_.inject_answer = false;
        Log(Format("injected answer of %zu bytes", core_.injected_answer.size()));
        *answer = core_.injected_answer.data();
        *answer_len = core_.injected_answer.size();
        return;
    }
    writer_.Begin(core_.options.answer_kind_3 ? kKindData3 : kKindData, session_);
    bool asks_back = false;
    while (!outbox_.empty()) {
        Outgoing& o = outbox_.front();
        uint8_t* p = writer_.Add_Record(o.tag, o.body.size());
        if (p == nullptr) break;
        std::memcpy(p, o.body.data(), o.body.size());
        asks_back |= o.tag == kTagIcmd && rd32(o.body.data() + 4) == kRead;
        outbox_.pop_front();
    }
    // The client answers a Read with a Back of a new sequence number before
    // it reads the rest of this answer, so units here would carry a link tag
    // it no longer accepts: they wait for the Back.
    // A recorder that streams over the secondary channel sends no units
    // here; they go out there once the client has asked for them.
    const bool here = !core_.options.secondary_channel;
    const int most = Backup_Units_Allowed();
    if (stream_.Active() && !asks_back && most > 0 && (here || stream_.Raw())) {
        const uint64_t before = stream_.Units_Sent();
        const uint64_t audio_before = stream_.Audio_Units_Sent();
        stream_.Fill(writer_, session_, client_seq_, core_.Now_Ms(), most);
        core_.stats.video_units_sent += stream_.Units_Sent() - before;
        core_.stats.audio_units_sent += stream_.Audio_Units_Sent() - audio_before;
        const uint64_t end_after = core_.options.end_session_after_units;
        if (end_after != 0 && stream_.Units_Sent() >= end_after) Queue_Disconnect();
    }
    if (backing_up_ && !backup_end_told_ && backup_clock_.Ended_Short()) Tell_Backup_Ended();
    writer_.Finish(answer, answer_len);
}

void Session::Tell_Backup_Ended() {
    backup_end_told_ = true;
    uint8_t block[kModeBlock];
    std::memcpy(block, backup_.data(), kModeBlock);
    wr32(block + 12, 2);
    // It goes out in the next answer, after every unit of the range.
    Queue_Icmd(kWrite, kModeBackup, block, kModeBlock);
    Log(Format("backup recording of channel %u ends before %u; the client was told",
               rd32(block + 8), rd32(block + 20)));
}

int Session::Backup_Units_Allowed() {
    const FaultMode& fault = core_.options.fault;
    if (!backing_up_ || fault.kind != FaultKind::kBackupSilence)
        return LiveStream::kMaxUnitsPerAnswer;
    const uint64_t sent = stream_.Units_Sent() - backup_units_from_;
    if (!Fault_Backup_Silent(fault, sent)) {
        // With a limit of 100 and 95 units sent, at most 5 more may go. The subtraction is
        // unsigned and needs sent to be below the limit, which the test above has to ensure.
        return static_cast<int>(
            std::min<uint64_t>(fault.value - sent, LiveStream::kMaxUnitsPerAnswer));
    }
    // Polls keep coming during the silence; the flag logs it once per download, and Follow_Backup
    // clears it.
    if (!backup_silent_) {
        backup_silent_ = true;
        Log(Format("backup download silent after %llu units; the connection stays",
                   static_cast<unsigned long long>(sent)));
    }
    return 0;
}

void Session::Attach_Secondary(uint32_t drop_every) {
    // Made before the sink is set, because the sink uses it without a check. The units collect in
    // secondary_out_ as Build_Answer fills them, so the client must keep sending requests for the
    // channel to get data.
    secondary_ = std::make_unique<SecondaryStream>(drop_every);
    stream_.Set_Raw_Sink([this](const std::vector<uint8_t>& unit, bool audio) {
        secondary_->Add(unit, audio, secondary_out_);
    });
    Log("secondary channel: streaming");
}

std::vector<uint8_t> Session::Take_Secondary_Bytes() {
    std::vector<uint8_t> out;
    // The swap leaves the buffer empty, so each byte is handed out once.
    out.swap(secondary_out_);
    return out;
}

// Copies the state out for a caller. The live words are those last written to the block, even if
// Follow_View turned that view down.
SessionInfo Session::Info() const {
    SessionInfo s;
    s.session = session_;
    if (account_ >= 0) s.user = core_.options.accounts[static_cast<size_t>(account_)].id;
    s.connected = connected_;
    s.mach_type_sent = mach_type_sent_;
    s.use_mode = use_mode_;
    s.live.split_mode = rd32(live_.data() + 0);
    s.live.split_first = rd32(live_.data() + 4);
    s.live.channel = rd32(live_.data() + 8);
    s.live.channel_mask = rd32(live_.data() + 12);
    s.live.width = rd32(live_.data() + 16);
    s.live.height = rd32(live_.data() + 20);
    s.last_client_sequence = client_seq_;
    s.commands_received = commands_;
    s.requests = requests_;
    s.video_units_sent = stream_.Units_Sent();
    s.audio_units_sent = stream_.Audio_Units_Sent();
    s.video_bytes_sent = stream_.Bytes_Sent();
    s.info_reports = info_reports_;
    s.last_credit = last_credit_;
    s.last_ack_tag = last_ack_;
    s.last_stamp_sent = stream_.Last_Stamp();
    s.frames_skipped = stream_.Frames_Skipped();
    s.protocol_errors = judge_.Errors();
    s.bar_reads = bar_reads_;
    s.bar_window_answers = bar_answers_;
    s.bar_window_mismatches = bar_mismatches_;
    return s;
}

}  // namespace vistrel::sim
