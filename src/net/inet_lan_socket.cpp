// Opening and closing the main socket, and dropping a connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/host_lookup.h"
#include "net/inet_lan.h"
#include "net/net_state.h"
#include "net/qvrt_command_service.h"
#include "net/socket_connect.h"

namespace vistrel {

namespace {

// The socket is connected: its buffers are sized and the login may start.
void Socket_Ready(ILAN_PIVOT_STRUCT_H& record) {
    record.connect_pending = 0;
    record.reply_pending = 0;
    record.sub_state = 1;
    ILAN_Set_Fault(record, kIlanFaultNone, "%s", "");
    record.rcv_note = ILAN_RCV_NOTE_STRUCT_H{};
    record.snd_at = record.snd_end = 0;
    // The receive side holds a whole answer, so one read of a tick takes it.
    int rcv = static_cast<int>(kSocketRcvBufBytes);
    int snd = static_cast<int>(kSocketSndBufBytes);
    setsockopt(record.socket, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    setsockopt(record.socket, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd);
}

// The record stays unconnected; the descriptor goes now, so that nothing
// reads a dead socket.
void Socket_Failed(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    record.connect_pending = 0;
    CloseSocket(e, record);
    ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
}

// Creates the socket and starts connecting it to the record's target; what
// the connect has not finished by now the tick completes by the deadline.
int32_t Start_Connect(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        record.connect_pending = 0;
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }
    record.socket = fd;
    const int r = Socket_Connect_Start(fd, record.connect_target, kConnectStartWaitMs);
    if (r == kConnectFailed) {
        Socket_Failed(e, record);
        return -1;
    }
    if (r == kConnectPending) {
        record.connect_pending = 1;
        ILAN_Set_Fault(record, kIlanFaultNone, "%s", "");
        return 1;
    }
    Socket_Ready(record);
    return 0;
}

// The host name's lookup: its answer starts the connect; a name that does
// not exist, or no answer by the deadline, fails the attempt.
void Lookup_Check(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    if (!record.lookup->Done()) {
        if (e.time.wall_us() < record.connect_deadline_us) return;
        record.lookup.reset();
        record.connect_pending = 0;
        ILAN_Set_Fault(record, kIlanFaultNameNoAnswer, "waited %d s", kConnectWaitSeconds);
        return;
    }
    const Host_Lookup_Outcome outcome = record.lookup->Outcome();
    record.connect_target.sin_addr = record.lookup->Address();
    record.lookup.reset();
    if (outcome == Host_Lookup_Outcome::Found) {
        static_cast<void>(Start_Connect(e, record));
        return;
    }
    record.connect_pending = 0;
    ILAN_Set_Fault(record,
                   outcome == Host_Lookup_Outcome::Unknown_Name ? kIlanFaultNameNotFound
                                                                : kIlanFaultNameNoAnswer,
                   "%s", "");
}

}  // namespace

int32_t ILAN_Socket_Connect(Net_State& e, ILAN_PIVOT_STRUCT_H& record, const char* address,
                            uint32_t port, uint32_t /*sub*/) {
    ILAN_Packet_Rcv_Init(e, record);
    // A socket still held, or a lookup or connect still under way, goes.
    CloseSocket(e, record);
    if (address == nullptr || port > 0xFFFF) {
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }

    record.connect_target = sockaddr_in{};
    record.connect_target.sin_family = AF_INET;
    record.connect_target.sin_port = htons(static_cast<uint16_t>(port));
    record.connect_deadline_us = e.time.wall_us() + uint64_t(kConnectWaitSeconds) * 1000000u;
    if (Numeric_Address(address, record.connect_target.sin_addr)) return Start_Connect(e, record);
    // A host name: the tick takes the answer and starts the connect then.
    record.lookup = Start_Host_Lookup(e, address);
    record.connect_pending = 1;
    ILAN_Set_Fault(record, kIlanFaultNone, "%s", "");
    return 1;
}

void ILAN_Socket_Connect_Check(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    if (record.connect_pending == 0) return;
    if (record.lookup) {
        Lookup_Check(e, record);
        return;
    }
    if (record.socket == 0) {
        record.connect_pending = 0;
        return;
    }
    const int r = Socket_Connect_Check(record.socket, 0);
    if (r == kConnectDone) {
        Socket_Ready(record);
    } else if (r == kConnectFailed || e.time.wall_us() >= record.connect_deadline_us) {
        Socket_Failed(e, record);
    }
}

void CloseSocket(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& record) {
    record.connect_pending = 0;
    record.lookup.reset();
    if (record.socket == 0) return;
    shutdown(record.socket, SHUT_RDWR);
    close(record.socket);
    record.socket = 0;
    record.snd_at = record.snd_end = 0;  // a packet under way dies with its socket
}

void ILAN_Disconnect(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    record.connected = 0;
    record.login_state = kLoginNone;
    record.session_number = 0;
    std::memset(record.address, 0, sizeof record.address);
    record.port = 0;
    record.sub_state = 0;
    ILAN_Packet_Rcv_Init(e, record);
    record.psnd_cache = &e.ilan.ilan_psnd_cache[record.index];
    qvrt_socket_close(e, record);
    // A connect still under way is given up: it must not log in later.
    if (record.connect_pending != 0) CloseSocket(e, record);
    // The main socket stays open; the next ILAN_Socket_Connect closes it.
}

void ILAN_Connection_Lost(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t fault) {
    // What came before the close tells a refused login (a recorder refuses a
    // wrong user id or password by closing instead of answering) from a
    // broken answer to it.
    char detail[kIlanFaultDetailSize];
    ILAN_Receive_Detail(record, detail, sizeof detail);
    if (fault == kIlanFaultConnectionLost && record.login_state == kLoginSent) {
        const bool nothing = record.rcv_note.bytes_since_send == 0 && record.rcv_buf.used == 0;
        fault = nothing ? kIlanFaultLoginRefused : kIlanFaultLoginBadAnswer;
        if (nothing) detail[0] = '\0';
    } else if (record.rcv_note.bytes_read == 0 && record.rcv_buf.used == 0) {
        detail[0] = '\0';  // a clean close says nothing more
    }
    CloseSocket(e, record);
    record.sub_state = 0;
    record.reply_pending = 0;
    record.connected = 0;
    record.login_state = kLoginNone;
    // Answers already in the receive buffer are still parsed.
    ILAN_Set_Fault(record, fault, "%s", detail);
    char message[kIlanFaultDetailSize + 160];
    ILAN_Fault_Message(record, message, sizeof message);
    Diagnostic(e, "Disconnect ! %s", message);
}

}  // namespace vistrel
