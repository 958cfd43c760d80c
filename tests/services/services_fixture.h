// An engine with the protocol services started and the connection marked
// logged in, with helpers that take out the records the services queued and
// hand the engine records as if they had arrived from the recorder.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine_fixture.h"
#include "media/play_service.h"
#include "net/scripted_peer.h"
#include "net/transport_fixture.h"

namespace vistrel::testing {

class ServicesTest : public ::testing::Test {
public:
    static constexpr uint32_t kSession = 0x4321;

protected:
    void SetUp() override {
        Start_Protocol(f.e);
        rec.session_number = kSession;
        rec.login_state = kLoggedIn;
    }

    // The records queued since the last call, each whole; empties the queue.
    std::vector<Bytes> Take_Queued() {
        ILAN_PSND_CACHE_STRUCT_H& c = *rec.psnd_cache;
        uint32_t length = get_Loop_Buf_Len(c.write, c.read, kSendCacheSize);
        Bytes all(length);
        if (length != 0)
            copy_Loop_Buf(c.area.get(), all.data(), length, c.write, c.read, kSendCacheSize);
        ILAN_PSnd_Cache_Init(f.e, 0);
        std::vector<Bytes> records;
        for (size_t at = 0; at + 32 <= all.size();) {
            uint32_t l = get_u32le(&all[at]);
            if (l < 32 || at + l > all.size()) break;
            records.emplace_back(all.begin() + at, all.begin() + at + l);
            at += l;
        }
        return records;
    }

    // Hands the engine one record as the payload of a received packet.
    void Arrive(const Bytes& record, uint32_t session = kSession) {
        Check_Cache_Rcv_Buf(f.e, session, record.data(), static_cast<uint32_t>(record.size()));
    }

    EngineFixture f;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
};

// An ICMD record: sub-head (session, access, mode, sender's use mode,
// sequence) and body.
inline Bytes Icmd_Record(uint32_t session, uint32_t access, uint32_t mode, uint32_t use_mode,
                         const Bytes& body, uint32_t sequence = 1) {
    Bytes b(32 + body.size(), 0);
    put_u32le(&b[0], session);
    put_u32le(&b[4], access);
    put_u32le(&b[8], mode);
    put_u32le(&b[12], use_mode);
    put_u32le(&b[16], sequence);
    std::copy(body.begin(), body.end(), b.begin() + 32);
    return Record(make_tag("ICMD"), b);
}

}  // namespace vistrel::testing
