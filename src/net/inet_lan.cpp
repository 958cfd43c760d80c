/*
 * Resets the connection records and finds them by session number; the two buffer helpers depend
 * only on state and record, so ILAN_Init runs them for each record and they can also empty one
 * buffer alone.
 */
#include "net/inet_lan.h"

#include <cstring>

#include "net/net_state.h"

namespace vistrel {

void ILAN_Init(Net_State& e) {
    for (int i = 0; i < kConnectionRecords; ++i) {
        ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[i];
        // Set before the helpers below run, because the send cache is chosen by this index.
        record.index = static_cast<uint32_t>(i);
        record.connected = 0;
        record.session_number = 0;
        std::memset(record.user_id, 0, sizeof record.user_id);
        std::memset(record.password, 0, sizeof record.password);
        record.psnd_cache = &e.ilan.ilan_psnd_cache[i];
        record.sub_state = 0;
        record.fault = kIlanFaultNone;
        ILAN_PSnd_Cache_Init(e, record.index);
        ILAN_Packet_Rcv_Init(e, record);
    }
    // A repeated call keeps the staging buffers and whatever bytes they hold; only a new one
    // starts zeroed.
    if (!e.ilan.ILAN_Socket_Snd_Buf) e.ilan.ILAN_Socket_Snd_Buf.reset(new uint8_t[kSendBufSize]());
    if (!e.ilan.ILAN_Socket_Snd_Tmp_Buf) {
        e.ilan.ILAN_Socket_Snd_Tmp_Buf.reset(new uint8_t[kSendBufSize]());
    }
}

void ILAN_PSnd_Cache_Init(Net_State& e, uint32_t index) {
    if (index >= static_cast<uint32_t>(kConnectionRecords)) return;
    ILAN_PSND_CACHE_STRUCT_H& cache = e.ilan.ilan_psnd_cache[index];
    cache.Allocate(kSendCacheSize);
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[index];
    record.psnd_cache = &cache;
    // The queue holds the lengths of records in the cache, so both are emptied together; equal
    // positions mean nothing is queued.
    record.len_queue_read = 0;
    record.len_queue_write = 0;
}

void ILAN_Packet_Rcv_Init(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& record) {
    if (!record.rcv_buf.area) {
        record.rcv_buf.area.reset(new uint8_t[kRcvBufSize]);
        record.rcv_buf.capacity = kRcvBufSize;
    }
    // Old bytes stay in the area, so only those below `used` are valid.
    record.rcv_buf.used = 0;
}

int32_t Search_ILAN_User(Net_State& e, uint32_t session_number) {
    for (int i = 0; i < kConnectionRecords; ++i) {
        // A record holds 0 before login, so searching for 0 matches one without a session.
        if (e.ilan_pivot[i].session_number == session_number) return i;
    }
    return -1;
}

ILAN_PIVOT_STRUCT_H* Find_ILAN_Record(Net_State& e, uint32_t session_number) {
    int32_t index = Search_ILAN_User(e, session_number);
    return index < 0 ? nullptr : &e.ilan_pivot[index];
}

}  // namespace vistrel
