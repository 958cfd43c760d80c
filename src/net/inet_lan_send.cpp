// The send side of the transport: the send cache with its length queue, the
// packet head, and the per-tick send step.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "net/net_state.h"

namespace vistrel {

void add_ILAN_Packet_Snd_Buf(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& record, const uint8_t* data,
                             uint32_t length) {
    ILAN_PSND_CACHE_STRUCT_H* cache = record.psnd_cache;
    if (length == 0 || data == nullptr || cache == nullptr || !cache->area) return;
    if (length > cache->Room()) return;
    record.len_queue[record.len_queue_write % kLengthQueueEntries] = length;
    ++record.len_queue_write;
    if (record.len_queue_write - record.len_queue_read > kLengthQueueEntries - 1) {
        record.len_queue_write = 0;
        record.len_queue_read = 0;
    }
    cache->Append(data, length);
}

uint32_t Get_Packet_Snd_Len(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& record) {
    ILAN_PSND_CACHE_STRUCT_H* cache = record.psnd_cache;
    if (cache == nullptr) return 0;
    uint32_t queued = cache->Stored();
    if (queued <= kMaxPayload) {
        record.len_queue_read = record.len_queue_write;
        return queued;
    }
    // Whole records only, so that the recorder never sees half a record.
    uint32_t total = 0;
    uint32_t read = record.len_queue_read;
    for (uint32_t n = 0; n < kLengthQueueEntries && read != record.len_queue_write; ++n) {
        uint32_t& entry = record.len_queue[read % kLengthQueueEntries];
        if (total + entry > kMaxPayload) break;
        total += entry;
        entry = 0;
        ++read;
    }
    record.len_queue_read = read;
    return total;
}

namespace {

// Every head carries the user key; one that cannot be built is not sent with
// a cut text: the login is refused here, once, with a reason.
bool Build_User_Key(Net_State& e, ILAN_PIVOT_STRUCT_H& record, char (&key)[kUserKeySize]) {
    if (Refresh_UK_Value(e, key, record.user_id, record.password) >= 0) return true;
    Diagnostic(e, "%s", ILAN_Fault_Text(kIlanFaultUserKeyTooLong));
    CloseSocket(e, record);
    record.sub_state = 0;
    record.login_state = kLoginNone;
    ILAN_Set_Fault(record, kIlanFaultUserKeyTooLong, "%s", "");
    return false;
}

// Moves the payload of a packet of `kind` from the send cache to the staging
// area; returns its length. A poll first lets the poll step queue its records.
uint32_t Take_Payload(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t& kind, uint32_t length,
                      uint8_t* staging) {
    ILAN_PSND_CACHE_STRUCT_H& cache = *record.psnd_cache;
    if (kind == kKindPoll) {
        Timer2_Service(e, record);
        length = cache.Stored();
        kind = kKindRecords;
    }
    if (kind == kKindLogin || kind == kKindLoginAnswer || kind == kKindIgnored4) {
        // These heads carry nothing; whatever was queued is discarded.
        cache.Empty();
        record.len_queue_read = record.len_queue_write;
        return 0;
    }
    if (length == 0) return 0;
    length = Get_Packet_Snd_Len(e, record);
    if (cache.Take(staging, length) != 0) return 0;
    return length;
}

void Put_Packet_Head(uint8_t* out, uint32_t length, uint32_t kind, uint32_t session,
                     const char (&key)[kUserKeySize], uint32_t index, uint32_t sub) {
    ILAN_PACKET_HEAD_STRUCT_H head;
    head.total_length = kPacketHeadSize + length;
    head.magic = kPacketMagic;
    head.kind = kind;
    head.session_number = session;
    std::memcpy(head.user_key, key, kUserKeySize);
    head.connection_index = index;
    head.sub_index = sub;
    Write_Packet_Head(head, fixed_bytes<kPacketHeadSize>(out));
}

}  // namespace

int32_t make_ILAN_Head(Net_State& e, uint32_t length, uint32_t kind, uint32_t session,
                       uint32_t index, uint32_t sub) {
    if (index >= static_cast<uint32_t>(kConnectionRecords) || sub != 0) return -1;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[index];
    uint8_t* out = e.ilan.ILAN_Socket_Snd_Buf.get();
    uint8_t* staging = e.ilan.ILAN_Socket_Snd_Tmp_Buf.get();
    if (record.reply_pending != 0 || record.snd_at < record.snd_end) return -1;
    if (record.socket == 0 || record.psnd_cache == nullptr || !record.psnd_cache->area ||
        out == nullptr || staging == nullptr) {
        return -1;
    }
    char key[kUserKeySize];
    if (!Build_User_Key(e, record, key)) return -1;
    if (record.login_state == kLoginNone) record.login_state = kLoginSent;

    length = Take_Payload(e, record, kind, length, staging);
    Put_Packet_Head(out, length, kind, session, key, index, sub);
    if (length != 0) std::memcpy(out + kPacketHeadSize, staging, length);

    record.reply_pending = 1;
    record.rcv_note.bytes_since_send = 0;
    record.send_time = Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1));
    record.snd_at = 0;
    record.snd_end = kPacketHeadSize + length;
    ILAN_Send_Rest(e, record);
    return 0;
}

void ILAN_Send_Rest(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    const uint8_t* out = e.ilan.ILAN_Socket_Snd_Buf.get();
    while (record.snd_at < record.snd_end && record.socket != 0 && out != nullptr) {
        const ssize_t n = send(record.socket, out + record.snd_at, record.snd_end - record.snd_at,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            record.snd_at += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket takes the rest on a later tick. A failed send shows
        // as a missing answer (the 60 s time-out) or as the close the receive
        // side notices.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        record.snd_at = record.snd_end;
    }
}

bool ILAN_Peer_Closed(const ILAN_PIVOT_STRUCT_H& record) {
    if (record.socket == 0) return false;
    pollfd p{record.socket, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    uint8_t byte = 0;
    const ssize_t n = recv(record.socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void Timer1_Service(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    // A connect still under way completes here, so the login may leave at once.
    ILAN_Socket_Connect_Check(e, record);
    ILAN_Send_Rest(e, record);
    // A packet the recorder has not even taken whole within the answer
    // time-out cannot be followed by another: the recorder stopped reading,
    // which counts as a recorder gone silent.
    if (record.snd_at < record.snd_end &&
        Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1)) - record.send_time >= kReplyTimeout) {
        ILAN_Connection_Lost(e, record, kIlanFaultNotReading);
        return;
    }
    if (record.login_state == kLoginNone && record.sub_state == 1 && record.index == 0) {
        // A recorder that closes as soon as it accepts (restarting, or at its
        // client limit) has not refused a login it never saw: said as such,
        // so that the connection is tried again.
        if (ILAN_Peer_Closed(record)) {
            ILAN_Connection_Lost(e, record, kIlanFaultClosedAtOnce);
            return;
        }
        static_cast<void>(make_ILAN_Head(e, 0, kKindLogin, record.session_number, record.index, 0));
    }
    if (record.reply_pending == 1) {
        uint32_t now = Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1));
        if (now - record.send_time >= kReplyTimeout) record.reply_pending = 0;
    }
    if (record.login_state == kLoginSent && record.fault == kIlanFaultNone &&
        record.sub_state == 1) {
        // The login head is not sent again: without a login answer (whether
        // nothing came or only answers it cannot use) the connection stays as
        // it is until the user connects again, and says why.
        uint32_t now = Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1));
        if (now - record.send_time >= kReplyTimeout) {
            char detail[kIlanFaultDetailSize];
            ILAN_Receive_Detail(record, detail, sizeof detail);
            ILAN_Set_Fault(record, kIlanFaultLoginTimeout, "no valid answer in %u s: %s",
                           kReplyTimeout / 100000, detail);
            Diagnostic(e, "%s: %s", ILAN_Fault_Text(record.fault), detail);
        }
    }
    if (record.login_state == kLoggedIn && record.psnd_cache != nullptr) {
        const ILAN_PSND_CACHE_STRUCT_H& cache = *record.psnd_cache;
        uint32_t queued = cache.Stored();
        // Without a socket nothing leaves; the record's state already says why.
        if (queued != 0) {
            static_cast<void>(
                make_ILAN_Head(e, queued, kKindRecords, record.session_number, record.index, 0));
        } else {
            static_cast<void>(
                make_ILAN_Head(e, 0, kKindPoll, record.session_number, record.index, 0));
        }
    }
}

void Timer2_Service(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    // Runs only when a poll is about to leave: logged in, no answer pending
    // and the send cache empty. The video data service's info report is
    // queued here, or the secondary channel's stream request sent instead.
    if (record.login_state != kLoggedIn || record.reply_pending != 0) return;
    Net_About_To_Poll(e, record);
}

}  // namespace vistrel
