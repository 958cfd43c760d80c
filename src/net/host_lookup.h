// Looking a recorder's host name up without holding the thread that asks: the
// resolver, which may wait seconds for a name server that does not answer,
// runs on a thread of its own; the tick looks for its answer and gives up at
// the connect's deadline. A dotted-decimal address needs no lookup at all.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vistrel {

struct Net_State;

enum class Host_Lookup_Outcome {
    Found,         // `out` holds the first IPv4 address of the name
    Unknown_Name,  // the name servers say there is no such name
    No_Answer,     // no name server could be asked, or none answered
};

// A blocking lookup: the system resolver, or one a test puts in its place.
// It runs on a lookup thread and must not touch the engine.
using Host_Lookup_Fn = std::function<Host_Lookup_Outcome(const std::string& name, in_addr& out)>;

// The system resolver: the first IPv4 address of the name, else the text
// read as dotted decimal.
Host_Lookup_Outcome System_Host_Lookup(const std::string& name, in_addr& out);

// True with `out` set when `text` is a dotted-decimal IPv4 address.
bool Numeric_Address(const char* text, in_addr& out);

// One lookup, under way or done. The lookup thread and whoever waits for the
// answer share it, so either may let go first: a lookup given up still ends
// on its own thread and is then forgotten.
class Host_Lookup {
public:
    explicit Host_Lookup(std::string name) : name_(std::move(name)) {}
    Host_Lookup(const Host_Lookup&) = delete;
    Host_Lookup& operator=(const Host_Lookup&) = delete;

    const std::string& Name() const { return name_; }
    // True once the answer is there; Outcome() and Address() are read after it.
    bool Done() const { return done_.load(std::memory_order_acquire); }
    Host_Lookup_Outcome Outcome() const { return outcome_; }
    in_addr Address() const { return address_; }

    // Runs `lookup` and publishes its answer (on the lookup thread).
    void Run(const Host_Lookup_Fn& lookup);

private:
    std::string name_;
    Host_Lookup_Outcome outcome_ = Host_Lookup_Outcome::No_Answer;
    in_addr address_{};
    std::atomic<bool> done_{false};
};

// Starts looking `name` up with the state's lookup function. A lookup of the
// same name still under way is shared rather than started again, so that the
// main connection and the secondary channel ask once, and attempts repeated
// while a name server hangs do not pile up threads. Never null: when no
// thread can be started the lookup is done at once, with No_Answer.
std::shared_ptr<Host_Lookup> Start_Host_Lookup(Net_State& e, const char* name);

}  // namespace vistrel
