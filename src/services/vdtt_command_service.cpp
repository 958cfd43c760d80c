#include "services/vdtt_command_service.h"

#include "core/engine.h"

namespace vistrel {

void VDTT_Init(Engine& e) {
    VDTT_Service& s = e.vdtt;
    if (!s.vdtt_packet_buf) s.vdtt_packet_buf.reset(new uint8_t[kVdttPacketBufSize]());
    Add_Lan_Pivot_Point(e, kVdttTag, VDTT_Packet_Read, VDTT_Packet_Write, s.vdtt_packet_buf.get(),
                        kVdttPacketBufSize);
    for (int i = 0; i < kConnectionRecords; ++i) {
        s.vdtt_pivot[i].connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].vdtt_pivot = &s.vdtt_pivot[i];
    }
}

// The title transfer comes with the title pages; until then received title
// packets are dropped and nothing is built.
void VDTT_Packet_Read(Engine& /*e*/) {}

int32_t VDTT_Packet_Write(Engine& /*e*/, LAN_ENTRY_STRUCT_H* /*entry*/) {
    return -1;
}

}  // namespace vistrel
