// The live video library's source of frame units, behind the recorder's
// UnitSource interface.
#include "sim/recorder.h"
#include "sim/size_change_source.h"
#include "sim/unit_source.h"

#ifdef VISTREL_SIM_VIDEO
#include "video/live_video.h"
#endif

namespace vistrel::sim {

#ifdef VISTREL_SIM_VIDEO
namespace {

// The recorder's encoder, and for backup downloads a second one with the
// fastest analysis, opened on the first backup: its units are what a disk
// would give back as fast as the client takes them.
class Live_Video_Source final : public UnitSource {
public:
    explicit Live_Video_Source(const Live_Video_Options& o) : options_(o), usual_(o) {}
    bool Ok() const { return usual_.Ok(); }
    void Set_Backup(bool backup) override {
        if (backup && !backup_) {
            Live_Video_Options o = options_;
            o.fastest = true;
            backup_ = std::make_unique<Live_Video>(o);
            backup_->Set_Title_Images(titles_);
        }
        // Should the fast encoder not open, the usual one serves the backup.
        current_ = backup && backup_->Ok() ? backup_.get() : &usual_;
    }
    void Set_View(int split_mode, int split_first, int channel) override {
        current_->Set_View(split_mode, split_first, channel);
    }
    const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) override {
        const std::vector<uint8_t>& unit = current_->Next_Unit(stamp, frame_no);
        return unit.empty() ? nullptr : &unit;
    }
    void Set_Title_Images(Title_Images images) override {
        titles_ = images;
        usual_.Set_Title_Images(images);
        if (backup_) backup_->Set_Title_Images(std::move(images));
    }

private:
    Live_Video_Options options_;
    Live_Video usual_;
    std::unique_ptr<Live_Video> backup_;
    Live_Video* current_ = &usual_;
    Title_Images titles_;
};

std::unique_ptr<UnitSource> Make_Source(const RecorderOptions& options, int width, int height) {
    Live_Video_Options o;
    // Any standard other than 30 counts as 25. With no size given this yields 704x480 at 30 or
    // 704x576 at 25.
    const bool ntsc = options.video_standard == 30;
    o.format.fps = ntsc ? 30 : 25;
    o.format.width = width > 0 ? width : 704;
    o.format.height = height > 0 ? height : (ntsc ? 480 : 576);
    o.channels = options.channels;
    o.key_interval = options.key_interval;
    auto source = std::make_unique<Live_Video_Source>(o);
    if (!source->Ok()) return nullptr;
    return source;
}

}  // namespace

std::unique_ptr<UnitSource> Make_Live_Source(const RecorderOptions& options) {
    auto usual = Make_Source(options, options.width, options.height);
    // Passes on a failed source as null, and the plain source when no time of change is set.
    if (!usual || options.size_change_at < 0) return usual;
    // Both sources share every option but the size, so rate, channels and key interval stay the
    // same across the change.
    auto changed = Make_Source(options, options.size_change_width, options.size_change_height);
    if (!changed) return nullptr;
    return std::make_unique<Size_Change_Source>(std::move(usual), std::move(changed),
                                                options.size_change_at);
}

#else

// Built without the video library there is no source; a LiveStream given null stays inactive and
// its Fill adds nothing.
std::unique_ptr<UnitSource> Make_Live_Source(const RecorderOptions&) {
    return nullptr;
}

#endif

}  // namespace vistrel::sim
