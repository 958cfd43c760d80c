// The live video library's source of frame units, behind the recorder's
// UnitSource interface.
#include "sim/recorder.h"
#include "sim/unit_source.h"

#ifdef VISTREL_SIM_VIDEO
#include "video/live_video.h"
#endif

namespace vistrel::sim {

#ifdef VISTREL_SIM_VIDEO
namespace {

class Live_Video_Source final : public UnitSource {
public:
    explicit Live_Video_Source(const Live_Video_Options& o) : video_(o) {}
    bool Ok() const { return video_.Ok(); }
    void Set_View(int split_mode, int split_first, int channel) override {
        video_.Set_View(split_mode, split_first, channel);
    }
    const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) override {
        const std::vector<uint8_t>& unit = video_.Next_Unit(stamp, frame_no);
        return unit.empty() ? nullptr : &unit;
    }
    void Set_Title_Images(Title_Images images) override {
        video_.Set_Title_Images(std::move(images));
    }

private:
    Live_Video video_;
};

}  // namespace

std::unique_ptr<UnitSource> Make_Live_Source(const RecorderOptions& options) {
    Live_Video_Options o;
    const bool ntsc = options.video_standard == 30;
    o.format.fps = ntsc ? 30 : 25;
    o.format.width = options.width > 0 ? options.width : 704;
    o.format.height = options.height > 0 ? options.height : (ntsc ? 480 : 576);
    o.channels = options.channels;
    o.key_interval = options.key_interval;
    auto source = std::make_unique<Live_Video_Source>(o);
    if (!source->Ok()) return nullptr;
    return source;
}

#else

std::unique_ptr<UnitSource> Make_Live_Source(const RecorderOptions&) {
    return nullptr;
}

#endif

}  // namespace vistrel::sim
