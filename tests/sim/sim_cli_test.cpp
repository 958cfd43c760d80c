// vistrel-recorder's command line, and the program itself: its first line,
// its log and its clean stop on SIGTERM.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/cli_options.h"

namespace vistrel::sim::testing {
namespace {

TEST(Sim_Cli, ParsesEveryOption) {
    RecorderOptions o;
    // It starts out true so that the check below proves the parser clears it when no help is asked
    // for.
    bool help = true;
    std::string error;
    ASSERT_TRUE(Parse_Recorder_Args({"--listen",
                                     "127.0.0.2:0",
                                     "--account",
                                     "ab:1",
                                     "--account",
                                     "admin:pa:ss",
                                     "--channels",
                                     "8",
                                     "--video-standard",
                                     "30",
                                     "--size",
                                     "352x288",
                                     "--logo",
                                     "1",
                                     "--model",
                                     "6016",
                                     "--os",
                                     "2.9",
                                     "--serial",
                                     "S1",
                                     "--board",
                                     "R2",
                                     "--role",
                                     "2",
                                     "--mach-secondary",
                                     "1",
                                     "--mach-video-standard",
                                     "0",
                                     "--mach-numbered",
                                     "2",
                                     "--mach-audio-mode",
                                     "3",
                                     "--unnumbered",
                                     "--key-interval",
                                     "50",
                                     "--no-video",
                                     "--max-clients",
                                     "3"},
                                    &o, &help, &error))
        << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(o.listen_address, "127.0.0.2");
    EXPECT_EQ(o.port, 0);
    ASSERT_EQ(o.accounts.size(), 2u);
    EXPECT_EQ(o.accounts[1].id, "admin");
    EXPECT_EQ(o.accounts[1].password, "pa:ss") << "the password is all after the first colon";
    EXPECT_EQ(o.channels, 8);
    EXPECT_EQ(o.video_standard, 30);
    EXPECT_EQ(o.width, 352);
    EXPECT_EQ(o.height, 288);
    EXPECT_EQ(o.logo, 1u);
    EXPECT_EQ(o.model, "6016");
    EXPECT_EQ(o.session_role, 2u);
    EXPECT_EQ(o.mach.secondary_channel, 1);
    // The --mach- options land in their own group: the machine record says 0 here while the
    // recorder itself runs at 30 frames a second.
    EXPECT_EQ(o.mach.video_standard, 0);
    EXPECT_EQ(o.mach.numbered_bodies, 2);
    EXPECT_EQ(o.mach.audio_output_mode, 3);
    // This option and --no-video take no value. Each is followed by another option or value pair
    // above, which would be misread if the flag swallowed its neighbour.
    EXPECT_FALSE(o.numbered_bodies);
    EXPECT_EQ(o.key_interval, 50);
    EXPECT_FALSE(o.live_video);
    EXPECT_EQ(o.max_clients, 3);
}

TEST(Sim_Cli, TitlesAreGivenByChannelNumber) {
    RecorderOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(
        Parse_Recorder_Args({"--title", "3=Gate = north", "--title", "1=Yard"}, &o, &help, &error))
        << error;
    // Titles may come in any order. Channel N is stored at index N - 1, skipped channels stay
    // empty, and only the first equals sign separates number from text.
    EXPECT_EQ(o.titles, (std::vector<std::string>{"Yard", "", "Gate = north"}));
}

TEST(Sim_Cli, RefusesBadArgumentsWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // The values sit just outside what is accepted: port 70000 is above 65535, 700 is not a
    // multiple of 16 although 576 is, and title 17 is past the highest channel count of 16.
    const Case cases[] = {
        {{"--channels", "5"}, "4, 8 or 16"},
        {{"--video-standard", "24"}, "25 or 30"},
        {{"--listen", "127.0.0.1"}, "ADDRESS:PORT"},
        {{"--listen", "127.0.0.1:70000"}, "ADDRESS:PORT"},
        {{"--account", "nopassword"}, "ID:PASSWORD"},
        {{"--size", "700x576"}, "multiples of 16"},
        {{"--channels"}, "needs a value"},
        {{"--frobnicate", "1"}, "unknown option: --frobnicate"},
        // An unknown option last is not taken for one that lacks its value.
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--no-video", "stray"}, "unexpected argument: stray"},
        {{"--fault-after"}, "--fault-after needs a value"},
        {{"--account-file", "/nonexistent/accounts"}, "cannot read"},
        {{"--title", "17=Gate"}, "N=TEXT"},
        {{"--title", "Gate"}, "N=TEXT"},
    };
    for (const Case& c : cases) {
        RecorderOptions o;
        bool help = false;
        std::string error;
        EXPECT_FALSE(Parse_Recorder_Args(c.args, &o, &help, &error)) << c.args[0];
        // Only a telling part of the message has to match, so the wording around it can change
        // without touching this table.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Sim_Cli, ProgramPrintsItsAddressAndStopsOnSigterm) {
    // Standard output and standard error get separate pipes because the address line is read from
    // one while the program still runs, and the log from the other after it has ended.
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // The recorder asks for port 0, so the system picks a free one and test runs do not
        // collide. The closing null is cast because a variadic call needs a real pointer there.
        execl(VISTREL_RECORDER_BIN, "vistrel-recorder", "--listen", "127.0.0.1:0", "--account",
              "ab:secret1", "--no-video", static_cast<char*>(nullptr));
        // Reached only when the program could not be started. _exit leaves without running the
        // test process's exit handlers or flushing its copied stdio buffers a second time.
        _exit(127);
    }
    // The parent must drop its copies of the write ends. Otherwise the pipes would never report
    // end of file, and the log loop below would wait forever after the recorder has gone.
    close(out[1]);
    close(err[1]);
    FILE* f = fdopen(out[0], "r");
    char line[128] = {};
    // This blocks until the recorder has announced its address, so the signal below reaches a
    // program that is already up, not one still starting.
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    std::string first = line;
    EXPECT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    EXPECT_NE(std::stoi(first.substr(23)), 0) << "the real port, not 0";

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // SIGTERM left to its default action would end the process by signal and make this false, so
    // the recorder has to catch it and return 0 itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log;
    char buf[256];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) log.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(log.find("secret1"), std::string::npos) << "never a password";
    // fclose also closes out[0], which the stream took over through fdopen; only err[0] is left to
    // close by hand.
    fclose(f);
    close(err[0]);
}

}  // namespace
}  // namespace vistrel::sim::testing
