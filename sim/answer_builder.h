// Hand-made answers for tests of the client's receive path: a packet, its
// service records and the HTTP framing, each built from the recorder's own
// tables, to be altered and sent with Recorder::Inject_Answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::sim {

// A service record: the 32-byte record head (length, tag, check sum of the
// rest), the 32-byte sub-head with words 0 to 4, then the body.
std::vector<uint8_t> Build_Record(const char (&tag)[5], uint32_t session, uint32_t w1, uint32_t w2,
                                  uint32_t w3, uint32_t w4, const std::vector<uint8_t>& body);
// A packet: the 64-byte head (total length, "QNLP", kind, session) and the
// payload behind it.
std::vector<uint8_t> Build_Packet(uint32_t kind, uint32_t session,
                                  const std::vector<uint8_t>& payload);
// The packet behind the recorder's HTTP header with its Content-Length.
std::vector<uint8_t> Build_Http_Answer(const std::vector<uint8_t>& packet);

}  // namespace vistrel::sim
