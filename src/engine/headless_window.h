// A window without a screen: it owns the pixel buffers and records what the
// engine asked of it, so the command-line tool and the tests can run the tick.
#pragma once

#include <string>
#include <vector>

#include "core/zeroed_buffer.h"
#include "media/window.h"

namespace vistrel {

class HeadlessWindow : public Window {
public:
    HeadlessWindow();

    uint8_t* Panel_Pixels() override { return panel_.data(); }
    size_t Panel_Pixels_Size() const override { return panel_.size(); }
    uint8_t* Video_Pixels() override { return video_.data(); }

    void StartBackup() override { ++start_backup_calls; }
    void FinishBackup() override { ++finish_backup_calls; }
    void Show_Save_File_Path_Field(bool visible) override {
        save_path_visible = visible;
        ++save_path_updates;
    }
    void Redraw_Panel() override { ++panel_redraws; }
    void Setup_Page_Step(int32_t setup_successful, int32_t setup_write_flag) override;
    bool Setup_Pages_Visible() const override { return setup_visible; }
    void Hide_Setup_Pages() override { setup_visible = false; }
    void Set_Time_Label(const char* text) override { time_label = text; }
    void Refresh_Video_View(uint32_t frame_w, uint32_t frame_h) override;
    void ImageView_Clear() override;
    void initSetupView() override { ++setup_view_inits; }

    // What happened, for tests and tools.
    int start_backup_calls = 0;
    int finish_backup_calls = 0;
    bool save_path_visible = false;
    int save_path_updates = 0;
    int panel_redraws = 0;
    bool setup_visible = false;
    int setup_alerts = 0;
    int video_refreshes = 0;
    int video_clears = 0;
    int setup_view_inits = 0;
    uint32_t view_w = 0;
    uint32_t view_h = 0;
    std::string time_label;

private:
    Zeroed_Buffer panel_;  // written only as far as the skin reaches
    std::vector<uint8_t> video_;
};

}  // namespace vistrel
