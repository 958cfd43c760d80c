#include "net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

#include "net/net_state.h"

namespace vistrel {

Host_Lookup_Outcome System_Host_Lookup(const std::string& name, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int r = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (r == 0 && result != nullptr) {
        out = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
        return Host_Lookup_Outcome::Found;
    }
    if (result != nullptr) freeaddrinfo(result);
    if (inet_pton(AF_INET, name.c_str(), &out) == 1) return Host_Lookup_Outcome::Found;
    // A name server that cannot be reached or fails says nothing about the name.
    return r == EAI_AGAIN || r == EAI_FAIL || r == EAI_SYSTEM ? Host_Lookup_Outcome::No_Answer
                                                              : Host_Lookup_Outcome::Unknown_Name;
}

bool Numeric_Address(const char* text, in_addr& out) {
    return text != nullptr && inet_pton(AF_INET, text, &out) == 1;
}

void Host_Lookup::Run(const Host_Lookup_Fn& lookup) {
    in_addr address{};
    outcome_ = lookup ? lookup(name_, address) : Host_Lookup_Outcome::No_Answer;
    address_ = address;
    done_.store(true, std::memory_order_release);
}

std::shared_ptr<Host_Lookup> Start_Host_Lookup(Net_State& e, const char* name) {
    std::shared_ptr<Host_Lookup> running = e.recent_lookup.lock();
    if (running && !running->Done() && running->Name() == name) return running;
    auto job = std::make_shared<Host_Lookup>(name);
    e.recent_lookup = job;
    try {
        // The thread keeps the job (and its own copy of the lookup function)
        // alive until the answer is in, however long that takes.
        std::thread([job, lookup = e.host_lookup] { job->Run(lookup); }).detach();
    } catch (const std::system_error&) {
        job->Run(nullptr);
    }
    return job;
}

}  // namespace vistrel
