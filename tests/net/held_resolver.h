// A resolver that answers only when the test lets it, as a name server that
// does not answer would hold the system's: put in the engine's place of the
// lookup function, it notes how often it was asked and on which thread.
#pragma once

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/host_lookup.h"

namespace vistrel::testing {

class Held_Resolver {
public:
    // A lookup is held at most `longest_hold` and then ends unanswered, so
    // that a client which waited for it on its own thread fails its test
    // rather than hangs it.
    explicit Held_Resolver(std::chrono::milliseconds longest_hold = std::chrono::seconds(5)) {
        state_->longest_hold = longest_hold;
    }
    Held_Resolver(const Held_Resolver&) = delete;
    Held_Resolver& operator=(const Held_Resolver&) = delete;
    // A lookup still held is let go, unanswered, so that its thread ends.
    ~Held_Resolver() { Answer(Host_Lookup_Outcome::No_Answer); }

    // The lookup function; the lookup threads share its state, so it may
    // outlive this object.
    Host_Lookup_Fn Fn() const {
        return [s = state_](const std::string& name, in_addr& out) {
            std::unique_lock<std::mutex> lock(s->mutex);
            ++s->calls;
            s->last_name = name;
            s->thread = std::this_thread::get_id();
            s->asked.notify_all();
            if (!s->answered.wait_for(lock, s->longest_hold, [&] { return s->released; })) {
                return Host_Lookup_Outcome::No_Answer;
            }
            out = s->address;
            return s->outcome;
        };
    }

    // Lets every lookup, held or to come, return `outcome` with `address`.
    void Answer(Host_Lookup_Outcome outcome, const char* address = "0.0.0.0") {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->outcome = outcome;
        inet_pton(AF_INET, address, &state_->address);
        state_->released = true;
        state_->answered.notify_all();
    }

    // Waits (at most 2 s) until a lookup has been asked for.
    bool Wait_Asked() const {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->asked.wait_for(lock, std::chrono::seconds(2),
                                      [&] { return state_->calls > 0; });
    }
    int Calls() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->calls;
    }
    std::string Last_Name() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->last_name;
    }
    std::thread::id Thread() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->thread;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable asked;
        std::condition_variable answered;
        std::chrono::milliseconds longest_hold{0};
        bool released = false;
        Host_Lookup_Outcome outcome = Host_Lookup_Outcome::No_Answer;
        in_addr address{};
        int calls = 0;
        std::string last_name;
        std::thread::id thread;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vistrel::testing
