// The secondary socket against a scripted recorder: what arrives before and
// after the stream request, and a recorder that closes the channel.
#include <gtest/gtest.h>

#include <time.h>

#include <cstring>

#include "engine_fixture.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "net/inet_lan.h"
#include "net/qvrt_command_service.h"
#include "net/transport_fixture.h"
#include "services/inet_command_service.h"

namespace vistrel {
namespace {

using testing::Bytes;

void Pause_Ms(long ms) {
    timespec t{0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// An engine with the player's buffers and the secondary channel started, for
// a recorder that streams over the secondary channel.
struct Qvrt_Rig {
    testing::EngineFixture f;
    testing::ScriptedPeer peer;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    QVRT_STATE_STRUCT_H& q = f.e.qvrt;

    Qvrt_Rig() {
        testing::Start_Protocol(f.e);
        PLAY_Init(f.e);
        QVRT_Init(f.e);
        put_u32le(f.e.inet.INET_Mach_Type + kMachSecondaryChannelAt, 1);
    }

    // Opens the secondary socket to the peer, which takes it.
    void Open() {
        qvrt_socket_connect(f.e, rec, "127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        for (int i = 0; i < 2000 && q.connected == 0 && rec.qvrt_socket != 0; ++i) {
            chk_qvrt_recv(f.e);
            Pause_Ms(1);
        }
        ASSERT_EQ(q.connected, 1u);
    }

    // Polls as the tick does until the socket has been readable once, or
    // about `ms` pass; returns whether it was.
    int Poll_Readable(int ms = 2000) {
        int readable = 0;
        for (int i = 0; i < ms && readable == 0; ++i) {
            if (chk_qvrt_recv(f.e) == 1) {
                ++readable;
            } else {
                Pause_Ms(1);
            }
        }
        return readable;
    }

    uint32_t Video_Stored() const {
        const PLAY_LOOP_BUF_STRUCT_H& v = f.e.play_pivot.video;
        return get_Loop_Buf_Len(v.write, v.read, v.size);
    }
};

TEST(QvrtSocket, OnlyBytesAfterTheStreamRequestStartTheStream) {
    struct Case {
        const char* what;
        uint32_t before, after;
    };
    const Case cases[] = {
        {"before the request", kQvrtOpened, kQvrtOpened},
        {"after the request", kQvrtRequested, kQvrtStreaming},
        {"while streaming", kQvrtStreaming, kQvrtStreaming},
    };
    const Bytes bytes(100, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvrt_Rig rig;
        rig.Open();
        rig.q.qvrt_vss.state = c.before;
        rig.peer.Send(bytes);
        ASSERT_EQ(rig.Poll_Readable(), 1);
        EXPECT_EQ(rig.Video_Stored(), bytes.size()) << "handed to the stream input all the same";
        EXPECT_EQ(rig.q.qvrt_vss.state, c.after);
        // Main-connection bodies go on feeding the player until the stream starts.
        EXPECT_EQ(Play_Qvrt_Streaming(rig.f.e), c.after == kQvrtStreaming);
    }
}

TEST(QvrtSocket, ARecorderThatClosesTheChannelIsNotReadAgainUntilTheNextConnection) {
    Qvrt_Rig rig;
    rig.Open();
    rig.q.qvrt_vss.state = kQvrtStreaming;
    const Bytes bytes(64, 0x11);
    rig.peer.Send(bytes);
    rig.peer.Close();
    // The bytes sent before the close arrive, then the close is noticed.
    for (int i = 0; i < 2000 && rig.rec.qvrt_socket != 0; ++i) {
        if (chk_qvrt_recv(rig.f.e) == 0) Pause_Ms(1);
    }
    EXPECT_EQ(rig.Video_Stored(), bytes.size());
    EXPECT_EQ(rig.rec.qvrt_socket, 0) << "closed on our side too";
    EXPECT_EQ(rig.q.connected, 0u);
    EXPECT_EQ(rig.q.qvrt_vss.state, kQvrtStreaming) << "the channel ends with the main connection";
    // Not polled again: no tick finds it readable (an empty receive each).
    EXPECT_EQ(rig.Poll_Readable(200), 0);

    // The next connection opens a fresh one.
    ILAN_Disconnect(rig.f.e, rig.rec);
    EXPECT_EQ(rig.q.qvrt_vss.state, kQvrtClosed);
    rig.Open();
    EXPECT_NE(rig.rec.qvrt_socket, 0);
    EXPECT_EQ(rig.q.qvrt_vss.state, kQvrtOpened);
    rig.peer.Send(bytes);
    EXPECT_EQ(rig.Poll_Readable(), 1) << "and reads it";
}

}  // namespace
}  // namespace vistrel
