// A stand-in source of frame units for the recorder's protocol tests: valid
// frame heads around filler bytes of a chosen size, with key frames where the
// view changes, and a record of what it was asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/recorder.h"
#include "sim/unit_source.h"

namespace vistrel::sim::testing {

struct Fake_Log {
    int views_set = 0;
    int last_split = -1, last_first = -1, last_channel = -1;
    int units = 0;
    size_t unit_size = 1024;    // bytes per unit (a multiple of 64)
    size_t next_unit_size = 0;  // when not 0, the size of the next unit only
    bool backup = false;        // the last Set_Backup
    int backup_units = 0;       // units made while it was set
};

class Fake_Units final : public UnitSource {
public:
    explicit Fake_Units(Fake_Log* log) : log_(log) {}
    void Set_View(int split_mode, int split_first, int channel) override {
        ++log_->views_set;
        log_->last_split = split_mode;
        log_->last_first = split_first;
        log_->last_channel = channel;
        key_ = true;
    }
    void Set_Backup(bool backup) override { log_->backup = backup; }
    const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) override {
        size_t size = log_->next_unit_size ? log_->next_unit_size : log_->unit_size;
        log_->next_unit_size = 0;
        unit_.assign(size, 0xAB);
        auto put = [&](size_t off, uint32_t v) {
            for (int i = 0; i < 4; ++i) unit_[off + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put(0, 0x03000000);
        put(4, stamp);
        put(8, 0x40000000u | frame_no);
        unit_[12] = 36;  // 576 / 16
        unit_[13] = 44;  // 704 / 16
        unit_[14] = static_cast<uint8_t>(log_->last_channel << 4);
        unit_[15] = key_ ? 0x00 : 0x10;
        put(16, static_cast<uint32_t>(size / 64) << 16);
        put(20, 0);
        put(24, 500u << 5);
        put(28, 0);
        key_ = false;
        ++log_->units;
        if (log_->backup) ++log_->backup_units;
        return &unit_;
    }

private:
    Fake_Log* log_;
    bool key_ = true;
    std::vector<uint8_t> unit_;
};

inline UnitSourceFactory Fake_Factory(Fake_Log* log) {
    return [log](const RecorderOptions&) { return std::make_unique<Fake_Units>(log); };
}

}  // namespace vistrel::sim::testing
