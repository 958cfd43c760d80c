// Ctrl-C (SIGINT) and SIGTERM while a command runs: instead of dying at
// once, the command finishes what it holds (the file it writes) and exits
// with the status a shell expects of an interrupted program, 130.
#pragma once

namespace vistrel::cli {

constexpr int kInterruptedStatus = 130;

// Installs the handlers for its lifetime; the previous ones come back after.
class Interrupt_Watch {
public:
    Interrupt_Watch();
    ~Interrupt_Watch();
    Interrupt_Watch(const Interrupt_Watch&) = delete;
    Interrupt_Watch& operator=(const Interrupt_Watch&) = delete;
    // True once a signal arrived.
    bool Interrupted() const;
};

}  // namespace vistrel::cli
