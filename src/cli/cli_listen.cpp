// vistrel-cli listen HOST:PORT --user ID [--password-stdin] --channel N
//     --seconds S [--out FILE.wav]
// Logs in to a recorder, shows camera N alone, switches the sound on and
// plays the camera's audio through the sound device for S seconds; with
// --out it also writes the 8-bit samples that reached the client's sound
// ring as a WAV file (8,000 Hz, unsigned 8-bit, mono). A machine without a
// sound device still writes the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_interrupt.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kNoSoundLimitMs = 5000;  // a camera silent this long has no sound
constexpr uint32_t kWavRate = 8000;

struct Listen_Options {
    Recorder_Login login;
    int channel = 0;  // 1-based
    int seconds = 0;
    std::string out;
};

constexpr const char* kCommand = "listen";

int Fail(const std::string& message) {
    return Command_Fail(kCommand, message);
}

int Usage(const std::string& problem) {
    return Command_Usage(kCommand, problem);
}

int Parse_Options(int argc, char** argv, Listen_Options& o) {
    bool have_address = false;
    Cli_Options table{Login_Options(o.login), Address_Word(o.login, have_address)};
    table.options.insert(
        table.options.end(),
        {
            {"--channel", true, Int_Value(o.channel, 1, 16, "--channel takes 1 to 16")},
            {"--seconds", true, Int_Value(o.seconds, 1, 3600, "--seconds takes 1 to 3600")},
            {"--out", true, Text_Value(o.out)},
        });
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Usage(parsed.text);
    if (!have_address || o.login.user.empty() || o.channel == 0 || o.seconds == 0) {
        return Usage("");
    }
    return 0;
}

// The samples that reached the ring, kept on the audio thread; read only
// after the thread has been joined.
void Keep_Samples(void* context, const uint8_t* samples, uint32_t count) {
    auto* kept = static_cast<std::vector<uint8_t>*>(context);
    kept->insert(kept->end(), samples, samples + count);
}

void Put_Le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Write_Wav(const std::string& path, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> head;
    const auto n = static_cast<uint32_t>(samples.size());
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    Put_Le(head, 36 + n, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put_Le(head, 16, 4);
    Put_Le(head, 1, 2);  // PCM
    Put_Le(head, 1, 2);  // mono
    Put_Le(head, kWavRate, 4);
    Put_Le(head, kWavRate, 4);  // bytes per second
    Put_Le(head, 1, 2);         // bytes per frame
    Put_Le(head, 8, 2);         // bits per sample
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    Put_Le(head, n, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(samples.data(), 1, samples.size(), f) == samples.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int Run_Listen(int argc, char** argv) {
    Listen_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    Cli_Client client;
    client.sound = true;
    if (std::string problem = Open_Recorder(client, o.login); !problem.empty()) {
        return Fail(problem);
    }
    if (std::string problem = Wait_For_Session(client, kSessionLimitMs); !problem.empty()) {
        return Fail(problem);
    }
    Engine& e = *client.engine;
    Picture_Status picture;
    Read_Picture_Status(e, picture);
    if (o.channel > picture.cameras) {
        return Fail("the recorder has " + std::to_string(picture.cameras) + " cameras");
    }
    // The session's set-up has opened the sound output and started the audio thread.
    if (picture.sound_unavailable) {
        std::fprintf(stderr, "vistrel-cli listen: %s\n",
                     Escape_Text(client.last_diagnostic).c_str());
    }
    std::vector<uint8_t> kept;
    kept.reserve(size_t(o.seconds) * kWavRate + kWavRate);
    Set_Sound_Sink(e, &Keep_Samples, &kept);
    // The camera alone, sound on as a click on the icon.
    auto ask_for_sound = [&] { (void)Listen(e, o.channel - 1); };
    ask_for_sound();
    uint64_t start_us = client.time.wall_us();
    const uint64_t end_us = start_us + uint64_t(o.seconds) * 1000000u;
    bool heard = false;
    std::string lost;
    // Ctrl-C ends the listening early: what was heard is still written.
    const Interrupt_Watch interrupt;
    while (client.time.wall_us() < end_us && !interrupt.Interrupted()) {
        Timer10ms_Loop(e);
        Read_Picture_Status(e, picture);
        heard = heard || picture.sound_present;
        if (!heard && client.time.wall_us() - start_us > kNoSoundLimitMs * 1000ull) break;
        if (!Fault_Message(e).empty()) {
            // The recorder went away: listen on once it is back, until the end.
            lost = Reconnect(client, end_us);
            if (!lost.empty()) break;
            ask_for_sound();
            start_us = client.time.wall_us();
        }
        Pause_Tick();
    }
    Close_Sound(e);
    if (!lost.empty()) return Fail(lost);
    const bool interrupted = interrupt.Interrupted();
    if (!heard && !interrupted)
        return Fail("camera " + std::to_string(o.channel) + " has no sound");
    // Units that arrived but never reached the ring (a gate that held them, a
    // length the step refused) are no sound heard.
    if (heard && kept.empty() && !interrupted) {
        return Fail("camera " + std::to_string(o.channel) +
                    " sent sound units, but no sample of them could be played");
    }
    if (!o.out.empty() && !Write_Wav(o.out, kept)) return Fail("cannot write " + o.out);
    std::printf("camera %d: %zu samples%s%s%s\n", o.channel, kept.size(),
                o.out.empty() ? "" : " written to ", o.out.c_str(),
                interrupted ? " (interrupted)" : "");
    return interrupted ? kInterruptedStatus : 0;
}

}  // namespace vistrel::cli
