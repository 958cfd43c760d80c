/*
 * Picks one of two owned sources for each unit by the time of day in its stamp. Settings go to
 * both, so either can take over, and the view is kept to be set again at a switch.
 */
#include "sim/size_change_source.h"

namespace vistrel::sim {

namespace {

constexpr uint32_t kDaySeconds = 86400;

}  // namespace

Size_Change_Source::Size_Change_Source(std::unique_ptr<UnitSource> usual,
                                       std::unique_ptr<UnitSource> changed, int at_second)
    : usual_(std::move(usual)),
      changed_(std::move(changed)),
      at_(static_cast<uint32_t>(at_second)) {}

void Size_Change_Source::Set_View(int split_mode, int split_first, int channel) {
    split_mode_ = split_mode;
    split_first_ = split_first;
    channel_ = channel;
    usual_->Set_View(split_mode, split_first, channel);
    changed_->Set_View(split_mode, split_first, channel);
    // Both sources have just been given the view, so the next unit needs no second Set_View.
    last_ = nullptr;
}

const std::vector<uint8_t>* Size_Change_Source::Next_Unit(uint32_t stamp, uint32_t frame_no) {
    // Stamps count from a midnight: with at_ 3600, stamp 90000 leaves 3600 and takes changed_,
    // 89999 takes usual_.
    UnitSource* source = stamp % kDaySeconds >= at_ ? changed_.get() : usual_.get();
    // Back from the other source: start this one again at a key frame.
    if (last_ != nullptr && source != last_) source->Set_View(split_mode_, split_first_, channel_);
    last_ = source;
    return source->Next_Unit(stamp, frame_no);
}

void Size_Change_Source::Set_Backup(bool backup) {
    usual_->Set_Backup(backup);
    changed_->Set_Backup(backup);
}

void Size_Change_Source::Set_Title_Images(Title_Images images) {
    // Passes a copy, as the move must come last.
    usual_->Set_Title_Images(images);
    changed_->Set_Title_Images(std::move(images));
}

}  // namespace vistrel::sim
