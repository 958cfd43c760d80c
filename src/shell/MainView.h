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

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/window_verbs.h"
#include "shell/YUV2_View.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vistrel {

struct Backup_Status;
struct Engine;
class NSImage_Video;
class Video_Presenter;
class Setup_Pages;
class Status_Label;
class Trumpet_Icons;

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
    // While the picture is not live the engine is given no buffer and
    // composes nothing: what it still decodes of a connection that is gone
    // never reaches the view.
    uint8_t* Video_Pixels() override { return live_ ? video_.data() : nullptr; }
    // While live the pictures go straight into the presenter's 32-bit images.
    uint32_t* Video_Pixels32() override;
    // The picture on screen as an RGB frame (rows of 2,880 bytes), made from
    // the shown image when asked (snapshots); valid until the next call.
    const uint8_t* Shown_Pixels();
    Video_Presenter& presenter() { return *presenter_; }
    void Show_Save_File_Path_Field(bool visible) override;
    void Redraw_Panel() override;
    void Set_Time_Label(const char* text) override;
    void Refresh_Video_View(uint32_t frame_w, uint32_t frame_h) override;
    void ImageView_Clear() override;
    // The loudspeaker icons after the audio indicator's service ran.
    void setTrumpetImage() override;
    // The panel's backup key was confirmed: the file is named after the camera
    // and the start time, shown over the panel, and the download starts into
    // the backup folder (made when it is missing).
    void StartBackup() override;
    // A backup download ended: the backup folder is shown in the file manager.
    void FinishBackup() override;
    // A backup that cannot start: said in the status line, the key idle again.
    void Backup_Refused(const QString& why);
    // The setup pages take the video view's place while the panel is on its
    // setup page.
    void Setup_Page_Step(int32_t setup_successful, int32_t setup_write_flag) override;
    bool Setup_Pages_Visible() const override;
    void Hide_Setup_Pages() override;
    void initSetupView() override;
    void Mac_Video_Title_Edit_Enable(int enable) override;
    void Set_Setup_Level(int level) override;

    // While the picture is not live (connecting, logging in, lost, closed) the
    // tick's clock text and redraws are not shown: the view stays cleared and
    // the time label says what is going on.
    void Set_Live(bool live);
    bool Live() const { return live_; }
    // The window's own text in the time label, shown at once.
    void Show_Time_Label(const QString& text);
    // On the setup pages: the time label goes on from the recorder's clock
    // the last live picture showed, a second a second.
    void Run_Setup_Clock();
    // The status line under the video: the connection's state in words,
    // followed by what became of the latest backup download.
    void Show_Status(const QString& text);
    QString Status() const;
    // The backup part of the status line, kept until the next download.
    void Show_Backup_Note(const QString& note);
    // A backup download ended: its outcome in the status line.
    void Backup_Ended(const Backup_Status& outcome);
    // The progress of the download under way: percent of its range and the
    // recorded time reached.
    void Backup_Progress(int percent, uint32_t reached);

    // Full screen: a view of its own on the window's screen, over the same
    // buffer; Esc, F11 or closing it comes back.
    void Enter_Full_Screen();
    void Leave_Full_Screen();
    bool In_Full_Screen() const;
    NSImage_Video* Full_Screen_View() const { return full_view_.data(); }
    // Native or fitted picture size, in both views.
    void Set_Native(bool native);

    // The folder FinishBackup reveals, and how (the desktop's file manager
    // unless a test replaces it).
    std::string backup_folder;
    std::function<void(const std::string&)> reveal_folder;

    // Called with each new full-screen view, before it is shown.
    std::function<void(NSImage_Video*)> on_full_screen_view;
    // Called when the window is closed by the user.
    std::function<void()> on_close;
    // Called once, when the video view shows its first picture.
    std::function<void()> on_first_picture;

    QComboBox* comboBox1 = nullptr;
    QLabel* label_time = nullptr;
    QLabel* saveFilePathField = nullptr;
    Status_Label* status_line = nullptr;
    NSImage_Video* SplitView = nullptr;
    YUV2_View* ControlView = nullptr;
    Setup_Pages* setupView = nullptr;
    Trumpet_Icons* trumpet = nullptr;  // the loudspeaker icons over SplitView
    QPushButton* Close_Btn = nullptr;
    QPushButton* Refresh_Btn = nullptr;
    QPushButton* ShowList_Btn = nullptr;
    QPushButton* FullScreen_Btn = nullptr;
    QPushButton* ShowMode_Btn = nullptr;
    QPushButton* Snapshot_Btn = nullptr;

    int video_refreshes = 0;  // redraws asked by the tick, for tests
    int video_clears = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString Backup_Range_Text() const;

    Engine* e_ = nullptr;
    QString status_text_;  // the connection's part of the status line
    QString backup_note_;
    QString backup_path_;  // the download under way
    QWidget* video_home_ = nullptr;
    QWidget* panel_home_ = nullptr;
    std::vector<uint8_t> video_;
    std::vector<uint8_t> panel_;
    Video_Presenter* presenter_ = nullptr;  // a child of the window
    QPointer<NSImage_Video> full_view_;
    bool live_ = true;
    // The recorder's clock as the last live picture showed it: the time label
    // goes on from it while the setup pages, which get no pictures, are shown.
    uint32_t clock_stamp_ = 0;
    QElapsedTimer clock_since_;
};

}  // namespace vistrel
