// The session service, packet type "INET": the short exchange that turns a
// logged-in connection into a working session. The client sends its first
// connect; the recorder's reply gives the session role; the second connect's
// reply describes the recorder (channels, logo word, four identity texts,
// video standard), after which the panel, the command service and the picture
// composition are set up and the machine-type record is asked for.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kInetTag = make_tag("INET");
constexpr uint32_t kInetPacketBufSize = 4096;
constexpr uint32_t kInetReplySize = 256;
constexpr uint32_t kInetMachTypeSize = 960;

// INET types.
constexpr uint32_t kInetFirstConnect = 0;
constexpr uint32_t kInetSecondConnect = 1;
constexpr uint32_t kInetDisconnect = 2;

// Access bits of the type table.
constexpr uint32_t kInetAccessRead = 1;
constexpr uint32_t kInetAccessWrite = 2;

// Offsets in the second connect reply.
constexpr uint32_t kInetChannelsAt = 0;
constexpr uint32_t kInetLogoAt = 4;
constexpr uint32_t kInetOsTextAt = 12;
constexpr uint32_t kInetSerialTextAt = 44;
constexpr uint32_t kInetBoardTextAt = 76;
constexpr uint32_t kInetModelTextAt = 108;
constexpr uint32_t kInetTextSize = 32;
constexpr uint32_t kInetVideoStdAt = 140;

// Offsets of the four words of the machine-type record the client uses.
constexpr uint32_t kMachSecondaryChannelAt = 12;
constexpr uint32_t kMachVideoStdAt = 396;
constexpr uint32_t kMachNumberedBodiesAt = 404;
constexpr uint32_t kMachAudioOutputAt = 480;

struct INET_PIVOT_STRUCT_H {
    uint8_t first_reply[kInetReplySize] = {};   // first word: the session role
    uint8_t second_reply[kInetReplySize] = {};  // the recorder's description
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
};

struct INET_TYPE_ENTRY_STRUCT_H {
    uint32_t access = 0;
    uint32_t type = 0;
    // Acts on a received body of `length` bytes.
    void (*read)(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* body,
                 uint32_t length) = nullptr;
    // Builds the body of an outgoing packet; returns its length.
    uint32_t (*write)(uint8_t* body) = nullptr;
};

constexpr int kInetTypes = 3;

struct INET_Service {
    INET_PIVOT_STRUCT_H inet_pivot[kConnectionRecords];
    INET_TYPE_ENTRY_STRUCT_H inet_type_entry[kInetTypes];
    std::unique_ptr<uint8_t[]> inet_packet_buf;
    LAN_ENTRY_STRUCT_H inet_lentry;
    // The recorder's machine-type record, stored whole so that its words stay
    // at their byte positions; filled through the named-control service.
    uint8_t INET_Mach_Type[kInetMachTypeSize] = {};
};

void INET_Init(Services_State& e);
// Queues one INET packet of `type` for the connection holding `session`.
void INET_Command(Services_State& e, uint32_t session, uint32_t type);
void INET_Packet_Read(Services_State& e, std::span<const uint8_t> body);
int32_t INET_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);

// The channel counts a session can be set up with: 4, 8 or 16.
bool INET_Channels_Supported(int32_t channels);
// The session role: the first word of the recorder's first connect reply.
uint32_t INET_Session_Role(const INET_PIVOT_STRUCT_H& pivot);
// A word of the machine-type record at byte `offset` (0 beyond its end).
uint32_t INET_Mach_Type_Word(const Services_State& e, uint32_t offset);
// Whether a machine-type record has arrived from the recorder (under either
// of its two names) since start-up.
bool INET_Mach_Type_Received(const Services_State& e);

}  // namespace vistrel
