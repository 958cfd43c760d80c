/*
 * Builds an answer in layers, each function returning a new byte vector that can feed the next:
 * records as a packet's payload, a packet behind the HTTP header. Lengths and the check sum are
 * fixed as each layer is built, so bytes altered afterwards leave them unchanged.
 */
#include "sim/answer_builder.h"

#include <cstring>

#include "sim/wire.h"

namespace vistrel::sim {

std::vector<uint8_t> Build_Record(const char (&tag)[5], uint32_t session, uint32_t w1, uint32_t w2,
                                  uint32_t w3, uint32_t w4, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> r(kRecordHeadSize + kSubHeadSize + body.size(), 0);
    uint8_t* p = r.data();
    wr32(p + 0, static_cast<uint32_t>(r.size()));
    wr32(p + 4, Tag(tag));
    wr32(p + 32, session);
    wr32(p + 36, w1);
    wr32(p + 40, w2);
    wr32(p + 44, w3);
    wr32(p + 48, w4);
    if (!body.empty()) std::memcpy(p + 64, body.data(), body.size());
    // Summed last, because it covers the sub-head words and the body written above.
    wr32(p + 8, Record_Sum(p + kRecordHeadSize, r.size() - kRecordHeadSize));
    return r;
}

std::vector<uint8_t> Build_Packet(uint32_t kind, uint32_t session,
                                  const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> p(kPacketHeadSize + payload.size(), 0);
    Write_Packet_Head(p.data(), static_cast<uint32_t>(p.size()), kind, session);
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!payload.empty()) std::memcpy(p.data() + kPacketHeadSize, payload.data(), payload.size());
    return p;
}

std::vector<uint8_t> Build_Http_Answer(const std::vector<uint8_t>& packet) {
    std::string head = Http_Header(packet.size());
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

}  // namespace vistrel::sim
