// A recorder stand-in for transport tests: a loopback listener on a free
// port that accepts the client's connection, reads the packets it sends and
// answers with exactly the bytes a test scripts, so every malformed case is
// exact. Also builds well-formed answers and service records.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "core/bytes.h"

namespace vistrel::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A 64-byte packet head followed by `payload`. Not inlined: where a caller
// passes an empty payload, GCC 12 (at -O2 and -O3) reports the copy of it into
// a vector it then knows to be only the head long as out of bounds, although
// that copy is empty.
[[gnu::noinline]] inline Bytes Packet(uint32_t kind, uint32_t session, const Bytes& payload = {},
                                      uint32_t magic = make_tag("QNLP"), uint32_t index = 0) {
    Bytes p(64 + payload.size(), 0);
    put_u32le(&p[0], static_cast<uint32_t>(p.size()));
    put_u32le(&p[4], magic);
    put_u32le(&p[8], kind);
    put_u32le(&p[12], session);
    put_u32le(&p[52], index);
    std::copy(payload.begin(), payload.end(), p.begin() + 64);
    return p;
}

// One service record: 32-byte head (length, tag, check sum) and `body`.
inline Bytes Record(uint32_t tag, const Bytes& body) {
    Bytes r(32 + body.size(), 0);
    put_u32le(&r[0], static_cast<uint32_t>(r.size()));
    put_u32le(&r[4], tag);
    put_u32le(&r[8], Record_Check_Sum(body.data(), body.size()));
    for (size_t i = 0; i < body.size(); ++i) r[32 + i] = body[i];
    return r;
}

// A recorder's HTTP answer around `packet`, with a few header lines.
inline Bytes Answer(const Bytes& packet) {
    std::string head =
        "HTTP/1.1 200 OK\r\nServer: dvr\r\nContent-Type: application/octet-stream\r\n"
        "Content-Length: " +
        std::to_string(packet.size()) + "\r\nConnection: keep-alive\r\n\r\n";
    return Concat({Text(head), packet});
}

class ScriptedPeer {
public:
    ScriptedPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        socklen_t size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~ScriptedPeer() {
        Close();
        if (listener_ >= 0) ::close(listener_);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    uint16_t Port() const { return port_; }

    // Accepts the client's connection (it has completed on the client side).
    bool Accept() {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) return false;
        conn_ = ::accept(listener_, nullptr, nullptr);
        return conn_ >= 0;
    }

    void Send(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    // Sends what the socket takes now, from `offset` on; returns the new offset.
    size_t Send_Some(const Bytes& bytes, size_t offset) {
        if (offset >= bytes.size()) return offset;
        ssize_t n = ::send(conn_, bytes.data() + offset, bytes.size() - offset,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? offset + static_cast<size_t>(n) : offset;
    }

    // The next packet the client sent, or nothing within `wait_ms`.
    std::optional<Bytes> Read_Packet(int wait_ms = 1000) {
        Bytes head(64);
        if (!Read_Exact(head.data(), 64, wait_ms)) return std::nullopt;
        uint32_t total = get_u32le(head.data());
        if (total < 64 || total > 1 << 20) return std::nullopt;
        Bytes packet = head;
        packet.resize(total);
        if (!Read_Exact(packet.data() + 64, total - 64, wait_ms)) return std::nullopt;
        return packet;
    }

    // True when the client sent nothing within `wait_ms`.
    bool Quiet(int wait_ms = 50) {
        pollfd p{conn_, POLLIN, 0};
        return poll(&p, 1, wait_ms) == 0;
    }

    void Close() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = -1;
    }

    // Makes the connection's receive side small, so that a client whose
    // packets are not read fills it soon.
    void Shrink_Receive_Buffer() {
        int size = 4096;
        setsockopt(conn_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

    // Shuts the connection down both ways from another thread: a client
    // blocked on it gets its call back.
    void Shut_Down() {
        if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    }

private:
    bool Read_Exact(uint8_t* out, size_t n, int wait_ms) {
        size_t got = 0;
        while (got < n) {
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, wait_ms) != 1) return false;
            ssize_t r = ::recv(conn_, out + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    int listener_ = -1;
    int conn_ = -1;
    uint16_t port_ = 0;
};

}  // namespace vistrel::testing
