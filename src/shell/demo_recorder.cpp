#include "shell/demo_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/file_locations.h"

namespace vistrel {

namespace {

constexpr const char kDemoUser[] = "demo";
constexpr int kStartLimitMs = 10000;  // for the "listening on" line
constexpr int kStopLimitMs = 3000;    // for a clean stop before SIGKILL
constexpr const char kListening[] = "listening on 127.0.0.1:";

struct Pipe {
    int read = -1, write = -1;
    bool Open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~Pipe() {
        Close(read);
        Close(write);
    }
};

// Reads from `fd` until a line ends (or, `to_end`, until the writer closes),
// the writer closes, or `limit_ms` pass.
std::string Read_From(int fd, int limit_ms, bool to_end) {
    std::string text;
    int waited_ms = 0;
    while ((to_end || text.find('\n') == std::string::npos) && waited_ms < limit_ms) {
        pollfd p{fd, POLLIN, 0};
        const int step_ms = 50;
        const int ready = poll(&p, 1, step_ms);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            waited_ms += step_ms;
            continue;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// The last line of what the recorder said on standard error, for a message.
std::string Last_Line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Waits up to `limit_ms` for `pid` to end; its wait status, or -1.
int Wait_For_Exit(pid_t pid, int limit_ms) {
    for (int waited_ms = 0;; waited_ms += 10) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (waited_ms >= limit_ms) return -1;
        usleep(10000);
    }
}

void Stop_Child(pid_t pid) {
    kill(pid, SIGTERM);
    if (Wait_For_Exit(pid, kStopLimitMs) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

Demo_Recorder::~Demo_Recorder() {
    if (pid_ > 0) Stop_Child(pid_);
}

bool Demo_Recorder::Start(const std::string& program, std::string& error) {
    if (program.empty()) {
        error = std::string(kRecorderProgramName) +
                " was found neither beside vistrel-client nor on PATH; it comes with the " +
                kRecorderProgramName + " package";
        return false;
    }
    // A password of its own for every run: the demo account is reachable by
    // anything on this machine while the client runs. It goes to the child
    // through a pipe, never on its command line, where the process list
    // would show it.
    password_.clear();
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 16; ++i) {
        password_ +=
            digits[QRandomGenerator::system()->bounded(static_cast<int>(sizeof digits - 1))];
    }
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        error = std::string("no pipe for ") + kRecorderProgramName + ": " + std::strerror(errno);
        return false;
    }
    // Everything the child needs is made before fork: between fork and exec
    // it may only make system calls.
    std::vector<std::string> args = {program,      "--listen",   "127.0.0.1:0", "--account-file",
                                     "/dev/stdin", "--channels", "16"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start ") + kRecorderProgramName + ": " + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // The child ends with the client, however the client ends; and in a
        // process group of its own, a Ctrl-C in the terminal stops the client
        // first, not the recorder under it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);
        if (dup2(in.read, 0) < 0 || dup2(out.write, 1) < 0 || dup2(err.write, 2) < 0) _exit(127);
        close_range(3, ~0u, 0);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    Pipe::Close(in.read);
    Pipe::Close(out.write);
    Pipe::Close(err.write);
    const std::string account = std::string(kDemoUser) + ":" + password_ + "\n";
    const bool sent =
        write(in.write, account.data(), account.size()) == static_cast<ssize_t>(account.size());
    Pipe::Close(in.write);

    const std::string line = Read_From(out.read, kStartLimitMs, false);
    char* end = nullptr;
    const unsigned long port = line.rfind(kListening, 0) == 0
                                   ? std::strtoul(line.c_str() + std::strlen(kListening), &end, 10)
                                   : 0;
    if (sent && port > 0 && port <= 65535 && end != nullptr && *end == '\n') {
        port_ = static_cast<uint32_t>(port);
        return true;  // its later log lines are not wanted: the pipe closes
    }
    Stop_Child(pid_);
    pid_ = -1;
    // It has ended: what it said before is all in the pipe.
    const std::string said = Last_Line(Read_From(err.read, kStopLimitMs, true));
    error = said.empty() ? program + " did not say the port it listens on" : said;
    return false;
}

DVR_Entry Demo_Recorder::Entry() const {
    DVR_Entry entry;
    entry.name = kDemoRecorderName;
    entry.address = "127.0.0.1";
    entry.port = port_;
    entry.user_id = kDemoUser;
    entry.password = password_;
    return entry;
}

}  // namespace vistrel
