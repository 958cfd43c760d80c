// vistrel-cli listen against the simulated recorder, on a machine without a
// sound device: it says so once, goes on, and writes the camera's samples.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "audio_wave.h"
#include "live_rig.h"
#include "temp_folder.h"

namespace vistrel {
namespace {

struct ListenRig {
    testing::LiveRig rig;
    testing::Temp_Folder folder{"vistrel-listen"};  // removed with the rig
    const std::string out = folder / "out.wav";

    ListenRig() {
        std::string error;
        EXPECT_TRUE(rig.recorder.Start(&error)) << error;
    }
    int Run(int channel) {
        // No OpenAL backend by that name: no sound device.
        const std::string command =
            "VISTREL_PASSWORD=1234 ALSOFT_DRIVERS=none " VISTREL_CLI_BIN " listen 127.0.0.1:" +
            std::to_string(rig.recorder.Port()) + " --user admin --channel " +
            std::to_string(channel) + " --seconds 3 --out " + out + " 2>" + out + ".err >/dev/null";
        const int status = std::system(command.c_str());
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
};

TEST(AudioCli, ListenWritesTheCamerasToneAsAnEightBitWaveFile) {
    ListenRig r;
    ASSERT_EQ(r.Run(1), 0) << r.Error_Text();
    const std::string err = r.Error_Text();
    const size_t said = err.find("sound unavailable");
    EXPECT_NE(said, std::string::npos) << err;
    // Searches again from just behind the first hit, so a second message would be found.
    EXPECT_EQ(err.find("sound unavailable", said + 1), std::string::npos) << "said once";
    testing::Wave w;
    ASSERT_TRUE(testing::Read_Wave(r.out, &w));
    EXPECT_EQ(w.rate, 8000);
    // At 8,000 samples a second this is one second, well below the three asked for, which leaves
    // time for the stream to start.
    EXPECT_GE(w.samples.size(), 8000u) << "a second of sound and more";
    size_t near = 0;
    const std::vector<int> tones = testing::Tones(w);
    for (int hz : tones) near += hz > 450 && hz < 550;
    // Allows one 100 ms window outside 450 to 550 Hz.
    EXPECT_GE(near + 1, tones.size()) << "camera 1's 500 Hz throughout";
}

TEST(AudioCli, ACameraWithoutSoundIsAClearError) {
    ListenRig r;
    EXPECT_EQ(r.Run(3), 1);
    EXPECT_NE(r.Error_Text().find("camera 3 has no sound"), std::string::npos) << r.Error_Text();
}

}  // namespace
}  // namespace vistrel
