// The texts a user reads about a broken connection: one line per fault code,
// and the detail of what the recorder last sent, so that the window and the
// command-line tool say the same thing.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/inet_lan.h"

namespace vistrel {

namespace {

// Words a record's fault code and its receive counters as plain English. ILAN_Set_Fault stores a
// code with a formatted detail, and ILAN_Fault_Message later joins the two. ILAN_Receive_Detail
// lists the non-zero counters through Text_Out, and Timer1_Service passes that list on as the
// detail of a login time-out. ILAN_Note_Progress clears the counters, so a later detail covers
// only what came after it.
constexpr std::string_view kHttpStart = "HTTP/1.1 200 OK\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kContentLength = "Content-Length: ";

// Appends to a NUL-terminated text of `size` bytes, cutting what does not fit.
struct Text_Out {
    char* out;
    size_t size;
    size_t used = 0;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (used + 1 >= size) return;
        va_list ap;
        va_start(ap, format);
        int n = std::vsnprintf(out + used, size - used, format, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, not what it wrote. With size 8 and used 3, a
        // 7-character piece leaves room for 4 characters and the NUL, so used becomes min(7, 10) =
        // 7 and later calls return at once.
        if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
    }
    // Starts the next part of a list with "; ".
    void Part() {
        if (used != 0) Add("; ");
    }
};

void Add_Bytes(Text_Out& t, uint32_t bytes) {
    if (bytes < 1024) {
        t.Add("%u byte%s", bytes, bytes == 1 ? "" : "s");
    } else if (bytes < 1024 * 1024) {
        t.Add("%.1f KB", bytes / 1024.0);
    } else {
        t.Add("%.1f MB", bytes / (1024.0 * 1024.0));
    }
}

// Opens its own part, so callers add only the rest of the phrase. `one` brings its article: 1
// gives "an answer", 3 gives "3 answers".
void Add_Count(Text_Out& t, uint32_t n, const char* one, const char* many) {
    t.Part();
    if (n == 1) {
        t.Add("%s", one);
    } else {
        t.Add("%u %s", n, many);
    }
}

// An answer that is still being received when the connection ended or the
// time ran out: how far it got.
void Add_Partial_Answer(Text_Out& t, const ILAN_RCV_BUF_STRUCT_H& buf) {
    if (!buf.area || buf.used == 0) return;
    std::string_view data(reinterpret_cast<const char*>(buf.area.get()), buf.used);
    if (data.substr(0, kHttpStart.size()) != kHttpStart.substr(0, data.size())) return;
    t.Part();
    size_t end = data.find(kHeaderEnd);
    if (end == std::string_view::npos) {
        t.Add("an answer header cut short after ");
        Add_Bytes(t, buf.used);
        return;
    }
    size_t at = data.substr(0, end).find(kContentLength);
    unsigned long length = 0;
    if (at != std::string_view::npos) {
        length = std::strtoul(data.data() + at + kContentLength.size(), nullptr, 10);
    }
    const size_t arrived = buf.used - end - kHeaderEnd.size();
    if (length != 0 && arrived >= length) {
        // The first answer is whole: it (and what follows it) waits to be
        // parsed, nothing is cut short.
        t.Add("%u bytes of answers not yet parsed", buf.used);
        return;
    }
    t.Add("an answer cut short: %zu of %lu bytes arrived", arrived, length);
}

}  // namespace

const char* ILAN_Fault_Text(uint32_t fault) {
    switch (fault) {
        case kIlanFaultNone:
            return "no fault";
        case kIlanFaultConnectFailed:
            return "the recorder could not be reached";
        case kIlanFaultUserKeyTooLong:
            return "login refused: user id and password together are too long (21 characters "
                   "at most)";
        case kIlanFaultConnectionLost:
            return "the recorder closed the connection";
        case kIlanFaultSessionEnded:
            return "the recorder ended the session";
        case kIlanFaultLoginRefused:
            return "the recorder closed the connection during login: check the user id and "
                   "password";
        case kIlanFaultLoginBadAnswer:
            return "the recorder closed the connection during login after an answer that was "
                   "not a valid login answer";
        case kIlanFaultLoginTimeout:
            return "the recorder did not answer the login";
        case kIlanFaultBadChannels:
            return "the recorder reports a channel count this client cannot show";
        case kIlanFaultNameNotFound:
            return "the recorder's name could not be found";
        case kIlanFaultNameNoAnswer:
            return "the recorder's name could not be looked up (no name server answered)";
        case kIlanFaultClosedAtOnce:
            return "the recorder closed the connection before it took the login (restarting, "
                   "or serving all the clients it takes)";
        case kIlanFaultNotReading:
            return "the recorder stopped taking what the client sends";
        default:
            return "unknown fault";
    }
}

// Replaces any earlier fault and cuts a long detail to the field. Passing "%s" with "" stores an
// empty detail, which ILAN_Fault_Message shows without a colon. The arguments must not point into
// fault_detail, since vsnprintf may not read what it overwrites.
void ILAN_Set_Fault(ILAN_PIVOT_STRUCT_H& record, uint32_t fault, const char* format, ...) {
    record.fault = fault;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(record.fault_detail, sizeof record.fault_detail, format, ap);
    va_end(ap);
}

void ILAN_Fault_Message(const ILAN_PIVOT_STRUCT_H& record, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (record.fault_detail[0] == '\0') {
        std::snprintf(out, size, "%s", ILAN_Fault_Text(record.fault));
    } else {
        std::snprintf(out, size, "%s: %s", ILAN_Fault_Text(record.fault), record.fault_detail);
    }
}

void ILAN_Receive_Detail(const ILAN_PIVOT_STRUCT_H& record, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    const ILAN_RCV_NOTE_STRUCT_H& n = record.rcv_note;
    Text_Out t{out, size};
    if (n.bad_status != 0) {
        Add_Count(t, n.bad_status, "an answer", "answers");
        t.Add(" with the status \"%s\"", n.status_line);
    }
    if (n.oversize != 0) {
        Add_Count(t, n.oversize, "an answer", "answers");
        if (n.oversize_length != 0) {
            t.Add(" of %u bytes, more than the %u the client takes", n.oversize_length,
                  kRcvBufSize);
        } else {
            t.Add(" longer than the %u bytes the client takes", kRcvBufSize);
        }
    }
    if (n.bad_length != 0) {
        Add_Count(t, n.bad_length, "an answer", "answers");
        t.Add(" without a valid Content-Length");
    }
    if (n.not_http_bytes != 0) {
        t.Part();
        Add_Bytes(t, n.not_http_bytes);
        t.Add(" received that is not an HTTP answer");
    }
    if (n.not_a_packet != 0) {
        Add_Count(t, n.not_a_packet, "an answer", "answers");
        t.Add(" whose body is not a packet");
    }
    if (n.foreign_session != 0) {
        t.Part();
        t.Add("answers arrive but none is for our session (%u for session %u, ours is %u)",
              n.foreign_session, n.foreign_number, record.session_number);
    }
    if (n.peer_heads != 0) {
        Add_Count(t, n.peer_heads, "a login request", "login requests");
        t.Add(" from the recorder instead of answers");
    }
    if (n.early_records != 0) {
        Add_Count(t, n.early_records, "an answer", "answers");
        t.Add(" with records before any login answer");
    }
    if (n.bad_sums != 0) {
        t.Part();
        t.Add("check sums wrong in %u record%s", n.bad_sums, n.bad_sums == 1 ? "" : "s");
    }
    Add_Partial_Answer(t, record.rcv_buf);
    if (record.snd_at < record.snd_end) {
        t.Part();
        t.Add("the recorder took %u of the %u bytes of the last packet", record.snd_at,
              record.snd_end);
    }
    if (t.used == 0) {
        if (n.answers_taken != 0 && (n.bytes_read == 0 || n.bytes_since_send == 0)) {
            // Answers came (slowly, perhaps): not "nothing".
            t.Add("nothing received since the last of %u answer%s taken", n.answers_taken,
                  n.answers_taken == 1 ? "" : "s");
        } else if (n.bytes_read == 0 || n.bytes_since_send == 0) {
            t.Add("nothing received");
        } else {
            Add_Bytes(t, n.bytes_read);
            t.Add(" received");
        }
    }
}

void ILAN_Note_Progress(ILAN_PIVOT_STRUCT_H& record) {
    const uint32_t since_send = record.rcv_note.bytes_since_send;
    const uint32_t taken = record.rcv_note.answers_taken;
    record.rcv_note = ILAN_RCV_NOTE_STRUCT_H{};
    record.rcv_note.bytes_since_send = since_send;
    record.rcv_note.answers_taken = taken + 1;
}

}  // namespace vistrel
