// vistrel-recorder: a simulated recorder on the command line. Prints
// "listening on ADDRESS:PORT" as its first line, logs one line per event to
// standard error and stops cleanly on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "help/version.h"
#include "sim/cli_options.h"
#include "sim/recorder.h"

int main(int argc, char** argv) {
    using namespace vistrel::sim;
    RecorderOptions options;
    bool help = false;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--version") {
            std::printf("vistrel-recorder %s\n", vistrel::help::Version());
            return 0;
        }
    }
    if (!Parse_Recorder_Args(args, &options, &help, &error)) {
        std::fprintf(stderr, "vistrel-recorder: %s\n%s", error.c_str(), Recorder_Usage());
        return 2;
    }
    if (help) {
        std::fputs(Recorder_Usage(), stdout);
        return 0;
    }
    for (const std::string& a : args) {
        if (a == "--account") {
            std::fprintf(stderr,
                         "vistrel-recorder: warning: a password given with --account can be read "
                         "by every user of this machine in the process list; use --account-file\n");
            break;
        }
    }
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (options.accounts.empty()) {
        std::fprintf(stderr, "vistrel-recorder: no --account given; every login will be refused\n");
    }

    // The signals are taken by sigwait below; block them before the
    // recorder's thread starts so that it inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Recorder recorder(options);
    if (!recorder.Start(&error)) {
        std::fprintf(stderr, "vistrel-recorder: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s:%u\n", options.listen_address.c_str(), recorder.Port());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::fprintf(stderr, "stopping on signal %d\n", sig);
    recorder.Stop();
    return 0;
}
