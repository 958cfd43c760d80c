// vistrel-recorder: a simulated recorder on the command line. Prints
// "listening on ADDRESS:PORT" as its first line, logs one line per event to
// standard error and stops cleanly on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "help/version.h"
#include "sim/cli_options.h"
#include "sim/instances.h"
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
    int instances = 1;
    if (!Take_Instances_Option(args, &instances, &error) ||
        !Parse_Recorder_Args(args, &options, &help, &error) ||
        !(error = Instances_Problem(options, instances)).empty()) {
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

    // One recorder, or several side by side (--instances), each on its own
    // port with its own threads; one "listening on" line each, in order.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (int i = 0; i < instances; ++i) {
        recorders.push_back(std::make_unique<Recorder>(Instance_Options(options, i, instances)));
        if (!recorders.back()->Start(&error)) {
            std::fprintf(stderr, "vistrel-recorder: %s\n", error.c_str());
            for (auto& r : recorders) r->Stop();
            return 1;
        }
        std::printf("listening on %s:%u\n", options.listen_address.c_str(),
                    recorders.back()->Port());
    }
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::fprintf(stderr, "stopping on signal %d\n", sig);
    for (auto& r : recorders) r->Stop();
    return 0;
}
