#include "cli/cli_interrupt.h"

#include <csignal>

namespace vistrel::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void On_Signal(int /*signal*/) {
    g_interrupted = 1;
}

using Handler = void (*)(int);
Handler g_old_int = SIG_DFL;
Handler g_old_term = SIG_DFL;

}  // namespace

Interrupt_Watch::Interrupt_Watch() {
    g_interrupted = 0;
    g_old_int = std::signal(SIGINT, On_Signal);
    g_old_term = std::signal(SIGTERM, On_Signal);
}

Interrupt_Watch::~Interrupt_Watch() {
    std::signal(SIGINT, g_old_int == SIG_ERR ? SIG_DFL : g_old_int);
    std::signal(SIGTERM, g_old_term == SIG_ERR ? SIG_DFL : g_old_term);
}

bool Interrupt_Watch::Interrupted() const {
    return g_interrupted != 0;
}

}  // namespace vistrel::cli
