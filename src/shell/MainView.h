// The main window: the video view, the control panel view with the backup
// path label over it, the recorder combo box, the time label and the buttons
// Close, Refresh, Show list, Full screen and Show mode. It owns the two pixel
// buffers and is the Window the engine's tick talks to.
//
// Layout: a top bar (recorder combo box, the five buttons, the time label at
// its right end), below it the video view on the left and the 324 x 640 panel
// on the right, top-aligned. The window opens with a 704 x 576 picture shown
// pixel for pixel beside the whole panel; when it grows, the video view takes
// the room and scales the picture with its aspect kept, centred on black.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/window.h"
#include "shell/YUV2_View.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vistrel {

struct Engine;
class NSImage_Video;
class Setup_Pages;

class MainView final : public QMainWindow, public Window {
public:
    MainView();
    ~MainView() override;

    // Builds the widgets that need the engine (the panel view feeds it the
    // pointer; the clear step resets its frame size).
    void Attach_Engine(Engine& e, YUV2_View_Count& views);

    // Window.
    uint8_t* Panel_Pixels() override { return panel_.data(); }
    size_t Panel_Pixels_Size() const override { return panel_.size(); }
    uint8_t* Video_Pixels() override { return video_.data(); }
    void Show_Save_File_Path_Field(bool visible) override;
    void Redraw_Panel() override;
    void Set_Time_Label(const char* text) override;
    void Refresh_Video_View(uint32_t frame_w, uint32_t frame_h) override;
    void ImageView_Clear() override;
    // A backup download ended: the backup folder is shown in the file manager.
    void FinishBackup() override;
    // The setup pages take the video view's place while the panel is on its
    // setup page.
    void Setup_Page_Step(int32_t setup_successful, int32_t setup_write_flag) override;
    bool Setup_Pages_Visible() const override;
    void Hide_Setup_Pages() override;
    void initSetupView() override;
    void Mac_Video_Title_Edit_Enable(int enable) override;
    void Set_Setup_Level(int level) override;

    // The folder FinishBackup reveals, and how (the desktop's file manager
    // unless a test replaces it).
    std::string backup_folder;
    std::function<void(const std::string&)> reveal_folder;

    // Called when the window is closed by the user.
    std::function<void()> on_close;
    // Called once, when the video view shows its first picture.
    std::function<void()> on_first_picture;

    QComboBox* comboBox1 = nullptr;
    QLabel* label_time = nullptr;
    QLabel* saveFilePathField = nullptr;
    NSImage_Video* SplitView = nullptr;
    YUV2_View* ControlView = nullptr;
    Setup_Pages* setupView = nullptr;
    QPushButton* Close_Btn = nullptr;
    QPushButton* Refresh_Btn = nullptr;
    QPushButton* ShowList_Btn = nullptr;
    QPushButton* FullScreen_Btn = nullptr;
    QPushButton* ShowMode_Btn = nullptr;

    int video_refreshes = 0;  // redraws asked by the tick, for tests
    int video_clears = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Engine* e_ = nullptr;
    QWidget* video_home_ = nullptr;
    QWidget* panel_home_ = nullptr;
    std::vector<uint8_t> video_;
    std::vector<uint8_t> panel_;
};

}  // namespace vistrel
