// Fuzz target for the title renderer: title data as a recorder or a title
// file hands it over (a font name, a font size ratio and the 16 titles, any
// bytes at all), then the fonts made from it as when it arrives, one
// channel's four bitmaps and the preview drawn, measured, centred and
// packed. The bytes of an input:
//   0       bits 0-3 the channel drawn (and shown in the preview); bit 4 the
//           user picks a font of the point size in byte 5 first, as the
//           editor's font panel does; bit 5 the fonts are first made from the
//           stored ratio, as for a channel drawn before any title data came
//   1..4    the font size ratio, little-endian (any value)
//   5       the picked point size (with bit 4)
//   6       the font: below 0xF0 one of a few family names (one matches no
//           font); from 0xF0 the next 72 bytes are the name field as it stands
//   then    the title fields from the drawn channel's on, 64 bytes each, as
//           they stand (not NUL-terminated unless the input says so)
// Nothing may read or write outside the images and the title record, and a
// font is never made larger than the title rules allow, whatever the ratio.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bytes.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "media/title_fonts.h"
#include "media/title_render.h"
#include "services/inet_command_service.h"
#include "services/vdtt_command_service.h"

namespace {

using namespace vistrel;

// An invariant that does not hold is a finding: the line says which.
void Check_At(bool holds, int line) {
    if (holds) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(holds) Check_At((holds), __LINE__)

constexpr uint8_t kChannelMask = 0x0F;
constexpr uint8_t kPickFont = 0x10;
constexpr uint8_t kStoredRatioFirst = 0x20;
constexpr size_t kFixedBytes = 7;
constexpr uint8_t kRawFontName = 0xF0;
constexpr const char* kFamilies[] = {"", "Arial", "DejaVu Sans", "Liberation Serif",
                                     "No Such Font Anywhere"};

// Largest font size a size class may get: the ratio's upper bound, or the
// largest picked size.
int32_t Largest_Size(int size_class) {
    const Title_Font_Sizes received = Title_Fonts_Received(kFontRatioMax);
    const Picked_Title_Font picked = Title_Fonts_For_Pick(1 << 30);
    return std::max({received[size_class], picked.sizes[size_class],
                     Title_Font_Size_For_Ratio(kFontRatioMax, size_class)});
}

struct Rig {
    ManualTimeSource time{1'700'000'000'000'000ull};
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    Rig() {
        VDTT_Init(e);
        put_u32le(e.inet.inet_pivot[0].second_reply + kInetChannelsAt, 16);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    if (size < kFixedBytes) return 0;
    Engine& e = rig.e;
    VDTT_PIVOT_STRUCT_H& state = e.vdtt.vdtt_pivot[0];
    uint8_t* record = state.title_data;
    std::memset(record, 0, kTitleDataSize);

    const int channel = data[0] & kChannelMask;
    put_u32le(record + kTitleFontRatioAt, get_u32le(data + 1));
    size_t at = kFixedBytes;
    if (data[6] >= kRawFontName) {
        const size_t n = std::min<size_t>(kTitleFontNameSize, size - at);
        std::memcpy(record + kTitleFontNameAt, data + at, n);
        at += n;
    } else {
        const char* family = kFamilies[data[6] % std::size(kFamilies)];
        std::memcpy(record + kTitleFontNameAt, family, std::strlen(family));
    }
    const size_t titles = std::min<size_t>(size - at, (kTitleChannels - channel) * kTitleTextSize);
    std::memcpy(record + kTitleTextAt + channel * kTitleTextSize, data + at, titles);

    Title_Renderer renderer(e);
    renderer.textField_Title_tag = channel;
    if ((data[0] & kStoredRatioFirst) != 0) {
        for (int s = 0; s < kTitleSizeClasses; ++s) renderer.initFont(s);
    } else {
        renderer.Fonts_From_Title_Data();
    }
    if ((data[0] & kPickFont) != 0) renderer.changeFont("DejaVu Sans", data[5]);
    for (int s = 0; s < kTitleSizeClasses; ++s) {
        const int32_t pt = renderer.titleFont(s).size_pt;
        Check(pt >= 0 && pt <= Largest_Size(s));
    }
    renderer.setTitleImage(channel);
    // A ratio left in the record is one the title rules accept.
    const int32_t ratio = Title_Font_Ratio(Title_Data_View(record, kTitleDataSize));
    Check(ratio >= kFontRatioMin && ratio <= kFontRatioMax);
    Check(renderer.TitleImage_show().size() == kTitlePreviewWidth * kTitlePreviewHeight * 4);
    return 0;
}
