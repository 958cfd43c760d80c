// Where a session's live frame units come from: one encoder per session that
// gives the next frame unit of the view it is set to. The live video library
// supplies the real one (pictures encoded with x264); tests may supply their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vistrel::sim {

struct RecorderOptions;

class UnitSource {
public:
    virtual ~UnitSource() = default;
    // Show this view from now on; the next unit is a key frame. split_mode 0
    // shows camera `channel` alone, 1/2/3 the 4/9/16-way page from split_first.
    virtual void Set_View(int split_mode, int split_first, int channel) = 0;
    // The next frame unit (32-byte frame head, length-prefixed NAL units,
    // padded to whole 64-byte blocks) for the frame of time stamp `stamp`,
    // number `frame_no` within its second; nullptr when none can be made.
    virtual const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) = 0;
    // Where the cameras' channel-title images come from: the packed image of
    // a camera (0..15) in a size class (0..3), or nullptr. A source that
    // draws no pictures ignores it.
    using Title_Images = std::function<const uint8_t*(int size_class, int camera)>;
    virtual void Set_Title_Images(Title_Images) {}
    // Whether the units from the next Set_View on belong to a backup
    // download: a recorder reads those from its disk, so a source may make
    // them with a faster encoder, as long as they decode the same way.
    virtual void Set_Backup(bool) {}
};

using UnitSourceFactory = std::function<std::unique_ptr<UnitSource>(const RecorderOptions&)>;

// The live video library's source, or nullptr when it is not built in.
std::unique_ptr<UnitSource> Make_Live_Source(const RecorderOptions& options);

}  // namespace vistrel::sim
