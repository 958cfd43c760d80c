// A recorder whose resolution setting was changed for part of every day: the
// frames from a second of the day up to midnight come from a source of the
// other picture size, the rest from the usual one. The first unit after each
// change of source is a key frame, as a recorder restarts its encoder.
#pragma once

#include <memory>

#include "sim/unit_source.h"

namespace vistrel::sim {

class Size_Change_Source final : public UnitSource {
public:
    // `usual` serves the frames before `at_second` (0..86399) of each day,
    // `changed` those from it to midnight.
    Size_Change_Source(std::unique_ptr<UnitSource> usual, std::unique_ptr<UnitSource> changed,
                       int at_second);
    void Set_View(int split_mode, int split_first, int channel) override;
    const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) override;
    void Set_Title_Images(Title_Images images) override;
    void Set_Backup(bool backup) override;

private:
    std::unique_ptr<UnitSource> usual_, changed_;
    uint32_t at_;
    int split_mode_ = 0, split_first_ = 0, channel_ = 0;
    UnitSource* last_ = nullptr;  // the source of the last unit
};

}  // namespace vistrel::sim
