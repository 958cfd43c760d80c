// vistrel-cli snapshot against the simulated recorder: the program runs as
// its own process, and the PNG it writes is read back and its strip checked.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/recorder.h"
#include "sim/video/strip.h"

namespace vistrel {
namespace {

// Each test has the simulated recorder listen inside the test process, starts the program through
// the shell and waits for it to exit. The exit status comes back from Run, while the picture and
// the error text are left in files named after `out`. Strip_Of_Png and Error_Text therefore
// describe the latest Run, and SetUp must have started the recorder before the first one.
struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool Read_Png(const std::string& path, Png& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set between the two libpng calls: libpng then converts to 8-bit RGB whatever
    // the file holds, and PNG_IMAGE_SIZE counts 3 bytes a pixel, so 704 x 576 needs 1216512 bytes.
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the width * 3 given to Read_Strip relies
    // on.
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

class Snapshot : public ::testing::Test {
protected:
    sim::Recorder recorder{[] {
        sim::RecorderOptions o;
        o.port = 0;
        o.accounts = {{"admin", "1234"}};
        o.channels = 8;
        return o;
    }()};
    // One file per test and process: ctest runs the tests side by side.
    std::string out = ::testing::TempDir() + "vistrel_snapshot_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(getpid()) + ".png";

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(recorder.Start(&error)) << error;
        std::remove(out.c_str());
    }
    void TearDown() override {
        std::remove(out.c_str());
        std::remove((out + ".err").c_str());
    }
    // Runs vistrel-cli snapshot with `args` after the address; returns its exit status.
    int Run(const std::string& args, const char* password = "1234", uint16_t port = 0) {
        // The password travels in the environment of this one command. The shell splits `args`
        // into words and empties the .err file on every run, so messages of an earlier run do not
        // linger.
        std::string command = std::string("VISTREL_PASSWORD=") + password +
                              " " VISTREL_CLI_BIN " snapshot 127.0.0.1:" +
                              std::to_string(port != 0 ? port : recorder.Port()) + " " + args +
                              " 2>" + out + ".err >/dev/null";
        int status = std::system(command.c_str());
        // A status that is not a normal exit becomes -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Error_Text() {
        std::string text;
        if (FILE* f = std::fopen((out + ".err").c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f)) text += line;
            std::fclose(f);
        }
        return text;
    }
    sim::Strip Strip_Of_Png() {
        Png png;
        sim::Strip strip;
        // Google Test's ASSERT macros need a void function, so failures here are recorded and the
        // strip is returned regardless.
        EXPECT_TRUE(Read_Png(out, png));
        EXPECT_EQ(png.width, 704u);
        EXPECT_EQ(png.height, 576u);
        EXPECT_TRUE(sim::Read_Strip(png.rgb.data(), int(png.width) * 3, int(png.width),
                                    int(png.height), &strip));
        return strip;
    }
};

TEST_F(Snapshot, WritesThePictureOfTheChosenCamera) {
    ASSERT_EQ(Run("--user admin --channel 6 --out " + out), 0) << Error_Text();
    const sim::Strip strip = Strip_Of_Png();
    EXPECT_EQ(strip.split_mode, 0);
    // The command line counts cameras from 1 and the strip from 0: channel 6 is camera 5.
    EXPECT_EQ(strip.camera, 5);
    // Widening to signed 64 bits first keeps a stamp slightly ahead of the recorder's clock from
    // wrapping to a huge difference.
    EXPECT_LE(std::llabs(int64_t(strip.stamp) - int64_t(recorder.Now_Stamp())), 2);
}

TEST_F(Snapshot, WritesASplitPage) {
    ASSERT_EQ(Run("--user admin --split 4 --first 5 --out " + out), 0) << Error_Text();
    const sim::Strip strip = Strip_Of_Png();
    EXPECT_EQ(strip.split_mode, 1);
    EXPECT_EQ(strip.split_first, 4);
}

TEST_F(Snapshot, FailuresSayWhatWentWrong) {
    struct Case {
        std::string args;
        const char* password;
        int status;
        const char* says;
    };
    // Status 2 is expected for options that do not fit together, 1 for a request that fails when
    // carried out.
    const Case cases[] = {
        {"--user admin --channel 9 --out " + out, "1234", 1, "has 8 cameras"},
        {"--user admin --channel 1 --out " + out, "wrong", 1,
         "closed the connection during login: check the user id"},
        {"--user admin --split 4 --first 2 --out " + out, "1234", 2, "--first"},
        {"--user admin --channel 1 --split 4 --out " + out, "1234", 2, "either"},
        {"--user admin --channel 1 --out /nonexistent-dir/x.png", "1234", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args, c.password), c.status) << c.args;
        EXPECT_NE(Error_Text().find(c.says), std::string::npos) << c.args << ": " << Error_Text();
    }
    recorder.Stop();
    EXPECT_EQ(Run("--user admin --channel 1 --out " + out, "1234", recorder.Port()), 1);
    EXPECT_NE(Error_Text().find("cannot reach"), std::string::npos) << Error_Text();
}

}  // namespace
}  // namespace vistrel
