#include "services/vdtt_command_service.h"

#include "services/services_state.h"

namespace vistrel {

void VDTT_Init(Services_State& e) {
    VDTT_Service& s = e.vdtt;
    if (!s.vdtt_packet_buf) s.vdtt_packet_buf.reset(new uint8_t[kVdttPacketBufSize]());
    Add_Lan_Pivot_Point(e, kVdttTag, Lan_Read_As<Services_State, VDTT_Packet_Read>,
                        Lan_Write_As<Services_State, VDTT_Packet_Write>, s.vdtt_packet_buf.get(),
                        kVdttPacketBufSize);
    for (int i = 0; i < kConnectionRecords; ++i) {
        s.vdtt_pivot[i].connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].vdtt_pivot = &s.vdtt_pivot[i];
    }
}

// The title transfer comes with the title pages; until then received title
// packets are dropped and nothing is built.
void VDTT_Packet_Read(Services_State& /*e*/) {}

int32_t VDTT_Packet_Write(Services_State& /*e*/, LAN_ENTRY_STRUCT_H* /*entry*/) {
    return -1;
}

}  // namespace vistrel
