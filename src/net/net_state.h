// The transport's share of the engine: the time source, the diagnostic sink,
// the clocks, the packet-type registry and the connection record. The higher
// layers' states derive from it, so every function of the transport reaches
// only what lies at or below its own layer.
#pragma once

#include <cstdint>
#include <memory>

#include "core/time_source.h"
#include "core/time_test.h"
#include "net/host_lookup.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "net/qvrt_command_service.h"

namespace vistrel {

// Where diagnostic lines go: standard output unless a test or tool redirects it.
using Diagnostic_Sink = void (*)(void* context, const char* line);

// What the transport tells the layers above it, set by the engine at start-up.
// Each hook gets the context pointer it was set with; an unset hook is skipped.
struct Net_Hooks {
    void* context = nullptr;
    // The recorder accepted the login and gave the session number `session`.
    void (*logged_in)(void* context, uint32_t session) = nullptr;
    // A poll is about to leave on `record`: the last chance to queue a report.
    void (*about_to_poll)(void* context, ILAN_PIVOT_STRUCT_H& record) = nullptr;
    // Bytes arrived on the secondary channel, for the player's stream input.
    void (*stream_in)(void* context, const uint8_t* bytes, uint32_t length) = nullptr;
};

struct Net_State {
    explicit Net_State(TimeSource& time_source) : time(time_source) {}
    Net_State(const Net_State&) = delete;
    Net_State& operator=(const Net_State&) = delete;

    TimeSource& time;

    Diagnostic_Sink diagnostic_sink = nullptr;
    void* diagnostic_context = nullptr;

    // Clocks and the packet-type registry.
    Clock_Slots clocks;
    Lan_Registry registry;

    // The connection record.
    ILAN_PIVOT_STRUCT_H ilan_pivot[kConnectionRecords];
    ILAN_Transport ilan;

    // The secondary channel.
    QVRT_STATE_STRUCT_H qvrt;

    // How host names are looked up (on a lookup thread); tests put a resolver
    // of their own here. The last lookup started, shared while under way.
    Host_Lookup_Fn host_lookup = System_Host_Lookup;
    std::weak_ptr<Host_Lookup> recent_lookup;

    Net_Hooks net_hooks;
};

// Writes one diagnostic line (printf-style) to the state's sink.
void Diagnostic(Net_State& e, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The transport's hooks, called where the transport hands over to the layers above.
void Net_Logged_In(Net_State& e, uint32_t session);
void Net_About_To_Poll(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
void Net_Stream_In(Net_State& e, const uint8_t* bytes, uint32_t length);

}  // namespace vistrel
