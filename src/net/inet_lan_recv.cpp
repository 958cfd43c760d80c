// The receive side of the transport: reading the main socket, cutting the
// recorder's HTTP-framed answers out of the receive buffer, and acting on the
// packet each one carries.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "net/net_state.h"

namespace vistrel {

namespace {

constexpr std::string_view kStatusLine = "HTTP/1.1 200 OK\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kContentLength = "Content-Length: ";
constexpr size_t kMaxLengthText = 64;
// The receive buffer's size has six digits; a number with more significant
// digits can never fit it (and would wrap when read). Leading zeros count none.
constexpr size_t kMaxLengthDigits = 6;

// Position of `needle` in the first `size` bytes, or npos.
size_t Find(const uint8_t* data, size_t size, std::string_view needle) {
    std::string_view hay(reinterpret_cast<const char*>(data), size);
    return hay.find(needle);
}

// Whether the socket's error says the recorder reset the connection: it
// closed with what the client sent still unread (a reset that came after its
// close is kept as EPIPE).
bool Reset_By_Peer(int error) {
    return error == ECONNRESET || error == EPIPE;
}

// Reads what the socket holds into the end of the receive buffer. Returns the
// byte count; 0 with `closed` set when the recorder closed the connection or
// the socket failed, and `reset` when it did so without reading what was sent.
uint32_t ILAN_SocketRead(ILAN_PIVOT_STRUCT_H& record, bool& closed, bool& reset) {
    closed = false;
    reset = false;
    ILAN_RCV_BUF_STRUCT_H& buf = record.rcv_buf;
    if (!buf.area || buf.used >= buf.capacity) return 0;
    ssize_t got =
        recv(record.socket, buf.area.get() + buf.used, buf.capacity - buf.used, MSG_DONTWAIT);
    if (got == 0) {
        closed = true;
        int error = 0;
        socklen_t size = sizeof error;
        reset = getsockopt(record.socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                Reset_By_Peer(error);
        return 0;
    }
    if (got < 0) {
        closed = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        reset = closed && Reset_By_Peer(errno);
        return 0;
    }
    buf.used += static_cast<uint32_t>(got);
    record.rcv_note.bytes_since_send += static_cast<uint32_t>(got);
    record.rcv_note.bytes_read += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

// Bytes that cannot become an answer are dropped; the reply time-out then
// lets sending resume, as it does for an answer that never came.
void Drop_Receive_Buffer(ILAN_PIVOT_STRUCT_H& record) {
    ++record.rcv_note.answers_dropped;
    record.rcv_buf.used = 0;
    if (record.reply_pending == 2) record.reply_pending = 1;
}

// The Content-Length of a complete header: -1 when the line is missing, its
// number is empty or has more digits than any answer that fits the buffer.
int64_t Content_Length(const uint8_t* header, size_t header_size) {
    size_t at = Find(header, header_size, kContentLength);
    if (at == std::string_view::npos) return -1;
    char text[kMaxLengthText + 1] = {};
    size_t n = 0;
    size_t digits = 0;
    size_t significant = 0;
    for (size_t i = at + kContentLength.size(); i < header_size && n < kMaxLengthText; ++i) {
        char c = static_cast<char>(header[i]);
        if (c == '\r') break;
        if (c >= '0' && c <= '9') {
            ++digits;
            if (significant != 0 || c != '0') ++significant;
        }
        text[n++] = c;
    }
    if (digits == 0 || significant > kMaxLengthDigits) return -1;
    return Str2Int(text);
}

// Notes why the bytes at the start of the buffer are not an answer: a status
// other than 200 OK (kept as printable text) or no HTTP answer at all.
void Note_Not_An_Answer(ILAN_PIVOT_STRUCT_H& record, const uint8_t* data, size_t used) {
    ILAN_RCV_NOTE_STRUCT_H& note = record.rcv_note;
    constexpr std::string_view kHttp = "HTTP/";
    if (used >= kHttp.size() && std::memcmp(data, kHttp.data(), kHttp.size()) == 0) {
        ++note.bad_status;
        size_t n = 0;
        for (size_t i = 0; i < used && n + 1 < sizeof note.status_line; ++i) {
            const char c = static_cast<char>(data[i]);
            if (c == '\r' || c == '\n') break;
            note.status_line[n++] = (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        note.status_line[n] = '\0';
        return;
    }
    note.not_http_bytes += static_cast<uint32_t>(used);
}

// The number after "Content-Length: " when it has at most 9 digits, else 0.
uint32_t Declared_Length(const uint8_t* header, size_t header_size) {
    size_t at = Find(header, header_size, kContentLength);
    if (at == std::string_view::npos) return 0;
    uint64_t v = 0;
    size_t digits = 0;
    for (size_t i = at + kContentLength.size(); i < header_size; ++i) {
        if (header[i] < '0' || header[i] > '9') break;
        v = v * 10 + (header[i] - '0');
        if (++digits > 9) return 0;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

int32_t chk_recv(Net_State& e) {
    int32_t read_any = 0;
    for (ILAN_PIVOT_STRUCT_H& record : e.ilan_pivot) {
        // After a disconnect the socket stays open until the next connection
        // closes it; what the old recorder still sends there (a late login
        // answer) must not bring the dropped session back.
        if (record.socket == 0 || record.sub_state != 1) continue;
        pollfd p{record.socket, POLLIN, 0};
        // poll's resolution is a millisecond; 0 is the nearest to 1 microsecond.
        if (poll(&p, 1, 0) != 1 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        record.reply_pending = 2;
        bool closed = false;
        bool reset = false;
        if (ILAN_SocketRead(record, closed, reset) > 0) read_any = 1;
        // A recorder that reset the connection during login never read the
        // login head: it did not refuse it.
        const bool unread_login = reset && record.login_state == kLoginSent &&
                                  record.rcv_note.bytes_since_send == 0 && record.rcv_buf.used == 0;
        if (closed) {
            ILAN_Connection_Lost(e, record,
                                 unread_login ? kIlanFaultClosedAtOnce : kIlanFaultConnectionLost);
        }
    }
    return read_any;
}

void Check_Rcv_Buf(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t sub) {
    ILAN_RCV_BUF_STRUCT_H& buf = record.rcv_buf;
    if (sub != 0 || !buf.area || buf.used == 0) return;
    const uint8_t* data = buf.area.get();

    size_t prefix = buf.used < kStatusLine.size() ? buf.used : kStatusLine.size();
    if (std::memcmp(data, kStatusLine.data(), prefix) != 0) {
        Note_Not_An_Answer(record, data, buf.used);
        Drop_Receive_Buffer(record);  // not an answer we can parse, now or later
        return;
    }
    size_t end = Find(data, buf.used, kHeaderEnd);
    if (end == std::string_view::npos) {
        if (buf.used >= buf.capacity) {
            ++record.rcv_note.bad_length;  // a header that never ends
            Drop_Receive_Buffer(record);
        }
        return;
    }
    size_t header_size = end + kHeaderEnd.size();
    int64_t length = Content_Length(data, end);
    if (length <= 0 || static_cast<uint64_t>(length) > buf.capacity - header_size) {
        // It could never be completed.
        if (length <= 0 && Declared_Length(data, end) == 0) {
            ++record.rcv_note.bad_length;
        } else {
            ++record.rcv_note.oversize;
            record.rcv_note.oversize_length = Declared_Length(data, end);
        }
        Drop_Receive_Buffer(record);
        return;
    }
    size_t body_length = static_cast<size_t>(length);
    if (body_length > buf.used - header_size) return;  // the rest is still arriving

    record.reply_pending = 0;
    ILAN_Packet_Decode(e, data + header_size, static_cast<uint32_t>(body_length));
    // The handlers above may have dropped the connection and emptied the buffer.
    size_t consumed = header_size + body_length;
    if (buf.used < consumed) return;
    size_t rest = buf.used - consumed;
    if (rest != 0) std::memmove(buf.area.get(), data + consumed, rest);
    buf.used = static_cast<uint32_t>(rest);
}

void ILAN_Packet_Decode(Net_State& e, const uint8_t* packet, uint32_t length) {
    // The answers arrive on the one record's socket: what is wrong with them
    // is noted there.
    ILAN_RCV_NOTE_STRUCT_H& note = e.ilan_pivot[0].rcv_note;
    if (packet == nullptr || length < kPacketHeadSize) {
        ++note.not_a_packet;
        return;
    }
    const ILAN_PACKET_HEAD_STRUCT_H head = Read_Packet_Head(fixed_bytes<kPacketHeadSize>(packet));
    const uint32_t total = head.total_length;
    const uint32_t index = head.connection_index;
    if (total < kPacketHeadSize || total > length || head.magic != kPacketMagic ||
        index >= static_cast<uint32_t>(kConnectionRecords)) {
        ++note.not_a_packet;
        return;
    }
    const uint32_t kind = head.kind;
    const uint32_t session = head.session_number;

    switch (kind) {
        case kKindLoginAnswer:
            if (ILAN_Socket_Write_Event(e, session, index) == 1) {
                static_cast<void>(make_ILAN_Head(e, 0, kKindLogin, session, index, 0));
            }
            return;
        case kKindRecords3:
        case kKindRecords: {
            // A payload for a session we do not hold is not ours to act on;
            // nor is one that arrives before the login answer gave us the
            // session (before it the record holds 0, which names none).
            const ILAN_PIVOT_STRUCT_H* holder = Find_ILAN_Record(e, session);
            if (holder == nullptr) {
                ++note.foreign_session;
                note.foreign_number = session;
                return;
            }
            if (holder->login_state != kLoggedIn) {
                ++note.early_records;
                return;
            }
            Check_Cache_Rcv_Buf(e, session, packet + kPacketHeadSize, total - kPacketHeadSize);
            return;
        }
        case kKindLogin:
            // A login request from the recorder would make us accept a new
            // peer and reset this connection's credentials and session: a
            // client does not act on it, but tells of it.
            ++note.peer_heads;
            return;
        case kKindPoll:
            if (Find_ILAN_Record(e, session) == nullptr) {
                ++note.foreign_session;
                note.foreign_number = session;
            }
            return;
        default:
            // Heads for an unknown session would make us accept a new peer as
            // well; other kinds are ignored.
            return;
    }
}

}  // namespace vistrel
