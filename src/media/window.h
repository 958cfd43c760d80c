// What the engine asks of the window it runs in: the two pixel buffers and the
// window's own steps inside the service tick. The desktop shell implements it
// on Qt; HeadlessWindow serves the command-line tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

class Window {
public:
    virtual ~Window() = default;

    // The control panel's RGBA pixels (R, G, B, A; stride = panel width × 4)
    // and their capacity in bytes; handed to the engine before each tick.
    virtual uint8_t* Panel_Pixels() = 0;
    virtual size_t Panel_Pixels_Size() const = 0;
    // The video view's 960 × 576 RGB frame buffer (rows of 2,880 bytes);
    // null while the window takes no pictures (nothing is composed then).
    virtual uint8_t* Video_Pixels() = 0;
    // A window that paints 32-bit pixels may take the pictures as such: the
    // 960 × 576 image (rows of 960 pixels, 0xFFRRGGBB) the next pictures are
    // composed into in place of the RGB frame buffer; null for RGB. Asked
    // for once before each tick.
    virtual uint32_t* Video_Pixels32() { return nullptr; }

    // The speaker icon after the audio indicator's service ran.
    virtual void setTrumpetImage() {}
    // Backup download start and finish steps of the window.
    virtual void StartBackup() {}
    virtual void FinishBackup() {}
    // The backup path field over the panel, shown while the backup page is.
    virtual void Show_Save_File_Path_Field(bool /*visible*/) {}
    // The panel was painted; the panel view redraws itself.
    virtual void Redraw_Panel() {}

    // The setup page step: shows the setup pages, the "Setup Successful."
    // alert when `setup_successful`, refills page `setup_write_flag` (1 to 9)
    // and shows the title upload progress.
    virtual void Setup_Page_Step(int32_t /*setup_successful*/, int32_t /*setup_write_flag*/) {}
    virtual bool Setup_Pages_Visible() const { return false; }
    // Leaving the setup page: shows the speaker background, hides the setup pages.
    virtual void Hide_Setup_Pages() {}

    virtual void Set_Time_Label(const char* /*text*/) {}
    // One picture was drawn: show the video view at the frame size and redraw it.
    virtual void Refresh_Video_View(uint32_t /*frame_w*/, uint32_t /*frame_h*/) {}
    // The picture size changed: grey the view once.
    virtual void ImageView_Clear() {}

    // First-connection steps of the window: fill the setup pages, enable the
    // title editor and reset the setup level indicator.
    virtual void initSetupView() {}
    virtual void Mac_Video_Title_Edit_Enable(int /*enable*/) {}
    virtual void Set_Setup_Level(int /*level*/) {}
};

}  // namespace vistrel
