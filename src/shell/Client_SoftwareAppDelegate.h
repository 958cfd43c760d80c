// The application delegate: starts the engine, owns the main window, the DVR
// list window and the 30 ms service timer, and turns the user's choice of a
// recorder into a connection (ChangeCells:).
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "core/dvr_list_file.h"
#include "core/time_source.h"
#include "engine/connection_follow.h"
#include "engine/engine_handle.h"
#include "shell/MyDocument.h"
#include "shell/YUV2_View.h"
#include "shell/file_locations.h"

class QSocketNotifier;
class QTimer;

namespace vistrel {

struct Engine;
class MainView;
class Credential_Store;
class Dvr_List_Prompts;
class Message_Box_Prompts;
class Picture_Notice;
class Viewer_Extras;
class Wall_Window;

constexpr int kServiceTickMs = 30;
constexpr const char kDemoRecorderName[] = "Demo recorder";

class Client_SoftwareAppDelegate final : public QObject, public Dvr_List_Owner {
public:
    // `prompts` answers the list window's questions (message boxes when null);
    // `time` is the engine's clock (the system clock when null).
    Client_SoftwareAppDelegate(File_Locations locations, Credential_Store& store,
                               Dvr_List_Prompts* prompts = nullptr, TimeSource* time = nullptr);
    ~Client_SoftwareAppDelegate() override;

    // initAPP, the service timer, the DVR list document. False with `error`
    // when a file location cannot be used.
    bool applicationDidFinishLaunching(std::string& error);

    // One run of the service tick, never re-entered: a tick that finds another
    // tick, a user action or a modal question under way is skipped.
    void Timer10ms_Loop();
    // The answer the tick asked for, taken in as soon as its bytes arrive so
    // that its pictures need not wait for the next tick.
    void Video_Step();
    int video_steps_run = 0;
    // The watched socket is readable: the answer is taken in by Video_Step,
    // or by whole ticks while the session is being set up.
    void Answer_Came();

    void ChangeCells(int mode);
    void ComboBox1_Change(int index);
    void Button_Close();
    void Button_Refresh();
    void Button_ShowList();
    void Button_FullScreen();
    void Button_ShowMode();
    // View > Wall: the recorders of the DVR list side by side, as the wall
    // was left (its file beside the list).
    void Show_Wall();
    Wall_Window* wall() { return wall_.get(); }

    // A recorder that is not in the DVR list (the built-in demo): listed last
    // in the combo box under its display name, never saved to "Dvr.ini".
    void Add_Extra_Recorder(const DVR_Entry& entry);
    // Chooses combo item `index` as the user would.
    void Choose_Recorder(int index);
    // At start: connects to the recorder chosen last (the list file keeps
    // its row); false when the list names none.
    bool Connect_To_Last_Used();

    // Dvr_List_Owner.
    void comboBox1_clear() override;
    void comboBox1_add(const QString& text) override;
    void comboBox1_select(int index) override;
    void comboBox1_reload() override;
    DVR_Entry Connected_Entry() const override { return Link_Temp; }
    void Connect_To_First_Entry() override;
    void Connect_To_Entry(int row) override { Choose_Recorder(row); }

    Engine& engine() { return *engine_; }
    MainView& window() { return *window_; }
    MyDocument& doc() { return *doc_; }
    QTimer* timer() { return timer_10ms; }
    Viewer_Extras& viewer() { return *viewer_; }
    // The notice over the video view while it shows no live picture.
    Picture_Notice& picture_notice() { return *notice_; }
    const Picture_Watch& picture_watch() const { return follow_.Watch(); }

    int32_t Connect_Flag = 0;
    int32_t last_comboBox1_index = -1;
    int32_t DVR_List_ItemIndex = -1;
    DVR_Entry Link_Temp;
    int plugin_num = 0;
    int ticks_run = 0;
    int ticks_skipped = 0;

private:
    [[nodiscard]] bool initAPP(std::string& error);
    bool Extra_Item(int index) const;
    bool Extra_Selected() const;
    void ChangeCells_Chosen(int mode);
    void Open_Connection(const DVR_Entry& entry);
    void Show_Attempt();
    void Drop_Target(const char* label);
    void Follow_Connection();
    void Show_Loss(const QString& cause);
    void Show_Picture_Notice(const QString& cause);
    void Watch_For_Answer();
    void Follow_Backup();
    QString Target_Text() const;
    QString Attempt_Text(const char* doing) const;
    void Set_Title(const QString& name, const QString& address, const QString& port);

    File_Locations locations_;
    std::unique_ptr<TimeSource> own_time_;
    TimeSource& time_;
    std::unique_ptr<MainView> window_;
    Engine_Handle engine_;
    std::unique_ptr<Message_Box_Prompts> own_prompts_;
    std::unique_ptr<MyDocument> doc_;
    YUV2_View_Count views_;
    QTimer* timer_10ms = nullptr;
    // Readable: the awaited answer (or part of it) has arrived.
    std::unique_ptr<QSocketNotifier> answer_watch_;
    int watched_socket_ = -1;
    Viewer_Extras* viewer_ = nullptr;   // owned by the window
    Picture_Notice* notice_ = nullptr;  // owned by the video view
    std::unique_ptr<Wall_Window> wall_;
    int plugin_total = 0;
    std::optional<DVR_Entry> extra_;
    bool extra_listed_ = false;  // the combo box holds the extra recorder's item
    bool in_tick_ = false;
    int action_depth_ = 0;
    // The recorder the user wants connected (its name for the status line); the follower keeps
    // it connected through losses, trying again with growing pauses until it answers or another
    // is chosen, and closes a connection that stopped delivering pictures.
    std::optional<DVR_Entry> target_;
    Connection_Follow follow_;
    bool lost_shown_ = false;    // the present loss is on screen
    int32_t backups_ended_ = 0;  // downloads whose outcome the window has shown
    int backup_percent_ = -1;    // the progress shown of the download under way
};

}  // namespace vistrel
