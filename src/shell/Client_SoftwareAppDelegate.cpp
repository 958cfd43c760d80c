#include "shell/Client_SoftwareAppDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>

#include "core/A_Function.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/dvr_list_prompts.h"
#include "shell/picture_notice.h"
#include "shell/recorder_box_keys.h"
#include "shell/viewer_extras.h"
#include "shell/wall_window.h"

namespace vistrel {

namespace {

// The time label after the user's own Close: nothing went wrong.
constexpr const char kClosedLabel[] = "Closed";

// Marks a user action under way: the tick waits until it is over, as it
// would on a platform whose timer does not fire inside an action.
class Action_Scope {
public:
    explicit Action_Scope(int& depth) : depth_(depth) { ++depth_; }
    ~Action_Scope() { --depth_; }
    Action_Scope(const Action_Scope&) = delete;
    Action_Scope& operator=(const Action_Scope&) = delete;

private:
    int& depth_;
};

}  // namespace

Client_SoftwareAppDelegate::Client_SoftwareAppDelegate(File_Locations locations,
                                                       Credential_Store& store,
                                                       Dvr_List_Prompts* prompts, TimeSource* time)
    : locations_(std::move(locations)),
      own_time_(time == nullptr ? std::make_unique<SystemTimeSource>() : nullptr),
      time_(time == nullptr ? *own_time_ : *time),
      window_(std::make_unique<MainView>()),
      engine_(Make_Engine(time_, *window_)),
      follow_(time_) {
    if (prompts == nullptr) {
        own_prompts_ = std::make_unique<Message_Box_Prompts>(nullptr);
        prompts = own_prompts_.get();
    }
    // The list window belongs to the main window: it opens over it and stays
    // in front of it. Its questions open over the list window.
    doc_ = std::make_unique<MyDocument>(store, *prompts, window_.get());
    if (own_prompts_) own_prompts_->Set_Parent(doc_.get());
}

Client_SoftwareAppDelegate::~Client_SoftwareAppDelegate() {
    if (timer_10ms != nullptr) timer_10ms->stop();
}

bool Client_SoftwareAppDelegate::applicationDidFinishLaunching(std::string& error) {
    if (!Set_Engine_File_Names(*engine_, locations_, error)) return false;
    // The list lives in the configuration folder, which a new user does not
    // have yet.
    std::string folder_error;
    if (!Make_Config_Dir(locations_, folder_error))
        Say_Diagnostic(*engine_, folder_error);
    if (!initAPP(error)) return false;
    if (timer_10ms == nullptr) {
        timer_10ms = new QTimer(this);
        timer_10ms->setTimerType(Qt::PreciseTimer);
        timer_10ms->setInterval(kServiceTickMs);
        connect(timer_10ms, &QTimer::timeout, this, [this] { Timer10ms_Loop(); });
        timer_10ms->start();
    }
    doc_->init_list(this, locations_.dvr_file);
    doc_->create_form();
    return true;
}

bool Client_SoftwareAppDelegate::initAPP(std::string& error) {
    plugin_num = ++plugin_total;
    if (Start_Engine(*engine_) != Start_Result::Started) {
        error = "the engine was already started";
        return false;
    }
    MainView& w = *window_;
    w.Attach_Engine(*engine_, views_);
    w.backup_folder = locations_.backup_dir;
    Set_Video_Pixels(*engine_, w.Video_Pixels());
    // The window's presenter shows each picture when it is due: the tick may
    // decode it up to one tick ahead.
    Set_Present_Ahead_Ms(*engine_, kServiceTickMs);
    Set_Panel_Pixels(*engine_, w.Panel_Pixels());
    w.ControlView->setPluginNum(plugin_num);
    w.ControlView->setFocus();
    w.on_close = [this] {
        doc_->close_list();
        QApplication::quit();
    };
    connect(w.comboBox1, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ComboBox1_Change(index); });
    new Recorder_Box_Keys(*w.comboBox1, [this](int index) { ComboBox1_Change(index); });
    connect(w.Close_Btn, &QPushButton::clicked, this, [this] { Button_Close(); });
    connect(w.Refresh_Btn, &QPushButton::clicked, this, [this] { Button_Refresh(); });
    connect(w.ShowList_Btn, &QPushButton::clicked, this, [this] { Button_ShowList(); });
    connect(w.FullScreen_Btn, &QPushButton::clicked, this, [this] { Button_FullScreen(); });
    connect(w.ShowMode_Btn, &QPushButton::clicked, this, [this] { Button_ShowMode(); });
    viewer_ = new Viewer_Extras(
        *engine_, w,
        {[this] { Button_Refresh(); }, [this] { Button_ShowList(); },
         [this] { Button_FullScreen(); }, [this] { return QString::fromStdString(Link_Temp.name); },
         [this] { Show_Wall(); }});
    notice_ = new Picture_Notice(w.SplitView);
    w.ImageView_Clear();
    return true;
}

// Questions are window-modal and answered through callbacks, so the tick goes
// on while one is open; it waits only for a user action's own code.
void Client_SoftwareAppDelegate::Timer10ms_Loop() {
    if (in_tick_ || action_depth_ > 0) {
        ++ticks_skipped;
        return;
    }
    in_tick_ = true;
    if (answer_watch_) answer_watch_->setEnabled(false);
    vistrel::Timer10ms_Loop(*engine_);
    Watch_Login_Answer(*engine_);
    ++ticks_run;
    Follow_Connection();
    Follow_Backup();
    if (viewer_ != nullptr) viewer_->After_Tick();
    in_tick_ = false;
    Watch_For_Answer();
}

namespace {

// Login answered or not, the session is not complete yet.
bool Setting_Up(const Connection_Status& status) {
    return status.phase == Connection_Phase::Logging_In ||
           status.phase == Connection_Phase::Setting_Up;
}

}  // namespace

// An answer awaited: taken in when its bytes arrive, not a whole tick later.
// While the session is being set up (the login answer included) that is a
// whole tick, so each step of the exchange costs its round trip, not a tick.
void Client_SoftwareAppDelegate::Watch_For_Answer() {
    const Connection_Status status = Read_Connection_Status(*engine_);
    const bool watched = status.logged_in || Setting_Up(status);
    if (!status.answer_awaited || !status.socket_open || !watched || status.socket <= 0) {
        if (answer_watch_) answer_watch_->setEnabled(false);
        return;
    }
    if (!answer_watch_ || watched_socket_ != status.socket) {
        answer_watch_ = std::make_unique<QSocketNotifier>(status.socket, QSocketNotifier::Read);
        watched_socket_ = status.socket;
        connect(answer_watch_.get(), &QSocketNotifier::activated, this, [this] { Answer_Came(); });
    }
    answer_watch_->setEnabled(true);
}

// During the set-up the tick that takes the answer in has already passed its
// send step: the tick after it sends the next packet at once instead of 30 ms
// later. What is sent, and in which order, is the tick's as ever.
void Client_SoftwareAppDelegate::Answer_Came() {
    if (!Setting_Up(Read_Connection_Status(*engine_))) return Video_Step();
    if (answer_watch_) answer_watch_->setEnabled(false);
    Timer10ms_Loop();
    const Connection_Status status = Read_Connection_Status(*engine_);
    if (Setting_Up(status) && !status.answer_awaited) Timer10ms_Loop();
}

void Client_SoftwareAppDelegate::Video_Step() {
    // Off until the step asks again: bytes left unread must not wake it
    // over and over, and a socket closed meanwhile must not either.
    if (answer_watch_) answer_watch_->setEnabled(false);
    if (in_tick_ || action_depth_ > 0) return;
    const Connection_Status status = Read_Connection_Status(*engine_);
    if (!status.answer_awaited || !status.socket_open) return;
    in_tick_ = true;
    vistrel::Video_Step(*engine_);
    ++video_steps_run;
    in_tick_ = false;
    // Only part of the answer was there: wait for the rest.
    Watch_For_Answer();
}

// A download that ended says how in the window: written, ended early, or
// failed with the file and the reason.
void Client_SoftwareAppDelegate::Follow_Backup() {
    Backup_Status b;
    Read_Backup_Status(*engine_, b);
    if (b.downloads_ended == backups_ended_ && b.writing && b.to > b.from) {
        // The status line follows the download, once per percent.
        const uint32_t now = b.reached;
        const uint64_t q = now > b.from ? uint64_t(now - b.from) * 100u / (b.to - b.from) : 0;
        const int percent = q > 100 ? 100 : static_cast<int>(q);
        if (percent != backup_percent_) {
            backup_percent_ = percent;
            window_->Backup_Progress(percent, now > b.from ? now : b.from);
        }
        return;
    }
    if (b.downloads_ended == backups_ended_) return;
    backup_percent_ = -1;
    backups_ended_ = b.downloads_ended;
    Show_Backup_Ended(*engine_);
    Read_Backup_Status(*engine_, b);
    window_->Backup_Ended(b);
}

namespace {

QString Sentence(const char* text) {
    QString s = QString::fromUtf8(text);
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

}  // namespace

QString Client_SoftwareAppDelegate::Target_Text() const {
    if (!target_) return {};
    return QString("%1 (%2:%3)")
        .arg(QString::fromStdString(target_->name), QString::fromStdString(target_->address))
        .arg(target_->port);
}

// What an attempt is doing ("Connecting to", "Logging in to"). Once one has
// failed, the attempts after it say which one they are and why the last one
// failed: the pause between them is short, the attempt itself may take 20 s.
QString Client_SoftwareAppDelegate::Attempt_Text(const char* doing) const {
    const QString head = QString::fromUtf8(doing) + " " + Target_Text();
    if (follow_.Last_Failure().empty()) return head + " ...";
    return QString("%1, attempt %2 ... last try: %3")
        .arg(head)
        .arg(follow_.Backoff().Attempts() + 1)
        .arg(QString::fromStdString(follow_.Last_Failure()));
}

// What the window shows follows the connection after every tick: the picture is live only
// while logged in; a connection the engine ended, or one that stopped delivering pictures (the
// follower closes it), is said in words (over the picture too) and tried again with growing
// pauses. The pauses start again from the shortest only once pictures come (or the session is
// up on a page that shows none), so a recorder that logs in and then fails is not hammered.
void Client_SoftwareAppDelegate::Follow_Connection() {
    const Follow_Step step = follow_.Step(*engine_);
    switch (step) {
        case Follow_Step::Nothing:
            return;  // nothing wanted, or the connect is under way
        case Follow_Step::Logged_In:
            if (follow_.Working()) notice_->Clear();
            lost_shown_ = false;
            if (!window_->Live()) window_->Show_Time_Label("");
            window_->Set_Live(true);
            window_->Show_Status("Connected to " + Target_Text());
            return;
        case Follow_Step::Logging_In:
            window_->Set_Live(false);
            window_->Show_Time_Label("Logging in ...");
            window_->Show_Status(Attempt_Text("Logging in to"));
            return;
        case Follow_Step::Waiting:
        case Follow_Step::Refused:
        case Follow_Step::Attempted:
            break;
    }
    const QString cause = Sentence(follow_.Cause().c_str());
    Show_Loss(cause);
    if (step == Follow_Step::Refused) {
        window_->Show_Status(Target_Text() + ": " + cause + ".");
    } else if (step == Follow_Step::Attempted) {
        Show_Attempt();
    } else {
        window_->Show_Status(QString("%1: %2. Trying again in %3 s ...")
                                 .arg(Target_Text(), cause)
                                 .arg(follow_.Seconds_Until_Attempt()));
    }
}

// A loss: the picture is no longer live; the first step that finds it says so over the picture
// and in the time label, and puts the panel back as it is unconnected.
void Client_SoftwareAppDelegate::Show_Loss(const QString& cause) {
    window_->Set_Live(false);
    if (lost_shown_) return;
    lost_shown_ = true;
    Show_Unconnected_Panel(*engine_);
    window_->Show_Time_Label("Disconnect !");
    Show_Picture_Notice(cause);
}

// Over the picture: since when there is none, and why. Only once a login
// succeeded; a recorder never reached has its cause in the status line.
void Client_SoftwareAppDelegate::Show_Picture_Notice(const QString& cause) {
    const Picture_Watch& watch = follow_.Watch();
    if (watch.since_stamp == 0) return;
    const Time_Struct_HEADER t = Stamp_To_Time(watch.since_stamp);
    notice_->Say(QString::asprintf("No picture from the recorder since %02u:%02u:%02u", t.hour,
                                   t.minute, t.second) +
                 "\n" + cause + ".");
}

// An attempt at the recorder the user chose has just been made (the pause is over).
void Client_SoftwareAppDelegate::Show_Attempt() {
    window_->Show_Time_Label("Connecting ...");
    window_->Show_Status(Attempt_Text("Connecting to"));
    lost_shown_ = false;  // a failed attempt shows as a loss of its own
}

// No recorder is wanted any more: nothing is tried again, the picture goes.
void Client_SoftwareAppDelegate::Drop_Target(const char* label) {
    target_.reset();
    follow_.Drop();
    notice_->Clear();
    lost_shown_ = false;
    window_->Set_Live(false);
    window_->ImageView_Clear();
    window_->Show_Time_Label(label);
    const QString said = QString::fromUtf8(label);
    window_->Show_Status(said == kClosedLabel
                             ? "Not connected: closed. Press Refresh (F5) or choose a recorder "
                               "to connect."
                         : said == "Disconnect !" ? "Not connected"
                                                  : "");
}

// The extra recorder is the box's last item only once the rebuild has added
// it: while the list rebuilds the box, its last item is a list entry.
bool Client_SoftwareAppDelegate::Extra_Item(int index) const {
    return extra_listed_ && index >= 0 && index == window_->comboBox1->count() - 1;
}

bool Client_SoftwareAppDelegate::Extra_Selected() const {
    return Extra_Item(window_->comboBox1->currentIndex());
}

// The user's choice: the previous recorder's picture goes at once, the
// pauses between attempts start from the shortest.
void Client_SoftwareAppDelegate::Open_Connection(const DVR_Entry& entry) {
    target_ = entry;
    notice_->Clear();
    lost_shown_ = false;
    window_->Set_Live(false);
    window_->ImageView_Clear();
    follow_.Open(*engine_,
                 Recorder_Address{entry.address, entry.port, entry.user_id, entry.password});
    Show_Attempt();
    Connect_Flag = 1;
}

void Client_SoftwareAppDelegate::Set_Title(const QString& name, const QString& address,
                                           const QString& port) {
    window_->setWindowTitle(
        QString("Vistrel Client Software -- %1(%2:%3)").arg(name, address, port));
}

void Client_SoftwareAppDelegate::ChangeCells(int mode) {
    Action_Scope action(action_depth_);
    Engine& e = *engine_;
    Show_Unconnected_Panel(e);

    if (Extra_Selected()) {
        // The demo recorder has no row in the list: connect to it directly.
        Disconnect(e);
        if (mode == 1) {
            window_->Show_Time_Label("Connecting ...");
            Open_Connection(*extra_);
        } else {
            Drop_Target(kClosedLabel);
        }
        Set_Title(QString::fromStdString(extra_->name), QString::fromStdString(extra_->address),
                  QString::number(extra_->port));
        Link_Temp = *extra_;
        Recorder_Changed(e);
        return;
    }

    const int combo_index = window_->comboBox1->currentIndex();
    if (combo_index < 0) {
        ChangeCells_Chosen(mode);
        return;
    }
    doc_->Set_Selected_Row(combo_index);
    // Showing the row may ask whether to save the list's changes; the rest
    // follows the answer, while the tick goes on.
    doc_->Set_Cell_UI(combo_index, 0, [this, mode] { ChangeCells_Chosen(mode); });
}

void Client_SoftwareAppDelegate::ChangeCells_Chosen(int mode) {
    Action_Scope action(action_depth_);
    Engine& e = *engine_;
    const bool chosen = Dvr_Selected_Row(doc_->Working()) >= 0;
    if (chosen) {
        const DVR_Entry entry = doc_->Detail_Entry();
        if (Connect_Flag == 0) {
            // Close (mode 0) only ever disconnects: with nothing connected it
            // opens nothing.
            if (mode == 1 && !entry.address.empty()) {
                Disconnect(e);
                // The local-disk entry opens no connection.
                if (!Is_Local_Disk_Entry(entry)) Open_Connection(entry);
            } else if (mode == 0) {
                Drop_Target(kClosedLabel);
            }
        } else {
            Disconnect(e);
            if (mode == 1) {
                window_->Show_Time_Label("Connecting ...");
                Connect_Flag = 0;
                if (Is_Local_Disk_Entry(entry)) {
                    Drop_Target("");
                    Connect_Flag = 1;
                } else {
                    Open_Connection(entry);
                }
            } else {
                Drop_Target(kClosedLabel);
            }
        }
        doc_->Save_DVR_List();
    }
    Forget_Sound(e);
    // The title shows the detail fields as they read.
    Set_Title(doc_->nameField->text(), doc_->ip_Field->text(), doc_->port_Field->text());
    Link_Temp = doc_->Detail_Entry();
    Recorder_Changed(e);
}

void Client_SoftwareAppDelegate::ComboBox1_Change(int index) {
    Action_Scope action(action_depth_);
    if (index >= 0 && index != last_comboBox1_index) {
        if (!Extra_Item(index)) doc_->Save_DVR_List();
        DVR_List_ItemIndex = index;
        ChangeCells(1);
        window_->ImageView_Clear();
    }
    last_comboBox1_index = index;
}

void Client_SoftwareAppDelegate::Choose_Recorder(int index) {
    window_->comboBox1->setCurrentIndex(index);
    ComboBox1_Change(index);
}

bool Client_SoftwareAppDelegate::Connect_To_Last_Used() {
    const int row = Dvr_Selected_Row(doc_->Saved());
    if (row < 0 || row >= Dvr_Entry_Count(doc_->Saved()) || row >= window_->comboBox1->count())
        return false;
    Choose_Recorder(row);
    return true;
}

void Client_SoftwareAppDelegate::Button_Close() {
    ChangeCells(0);
    // After Close, choosing the recorder that was connected connects again.
    last_comboBox1_index = -1;
}

void Client_SoftwareAppDelegate::Button_Refresh() {
    ChangeCells(1);
}

void Client_SoftwareAppDelegate::Button_ShowList() {
    Action_Scope action(action_depth_);
    doc_->show_list();
}

void Client_SoftwareAppDelegate::Button_FullScreen() {
    if (window_->In_Full_Screen()) {
        window_->Leave_Full_Screen();
        return;
    }
    if (Read_Connection_Status(*engine_).socket_open) window_->Enter_Full_Screen();
}

void Client_SoftwareAppDelegate::Button_ShowMode() {
    if (Connect_Flag != 1) return;
    Picture_Status picture;
    Read_Picture_Status(*engine_, picture);
    const bool native = !picture.native;
    Set_Native_Size(*engine_, native);
    window_->Set_Native(native);
    // The button tells which size a press switches to.
    window_->ShowMode_Btn->setText(native ? "Fit size" : "Native size");
    window_->ImageView_Clear();
}

void Client_SoftwareAppDelegate::Add_Extra_Recorder(const DVR_Entry& entry) {
    extra_ = entry;
    doc_->Exit_Set_Cells();
}

void Client_SoftwareAppDelegate::comboBox1_clear() {
    window_->comboBox1->clear();
    extra_listed_ = false;
}

void Client_SoftwareAppDelegate::comboBox1_add(const QString& text) {
    window_->comboBox1->addItem(text);
}

void Client_SoftwareAppDelegate::comboBox1_select(int index) {
    QComboBox* box = window_->comboBox1;
    if (box->count() > 0 && index >= 0 && index < box->count()) box->setCurrentIndex(index);
}

void Client_SoftwareAppDelegate::comboBox1_reload() {
    QComboBox* box = window_->comboBox1;
    if (extra_.has_value()) {
        box->addItem(QString::fromStdString(extra_->name));
        extra_listed_ = true;
        if (Link_Temp == *extra_) box->setCurrentIndex(box->count() - 1);
    }
    if (box->count() == 0) box->setCurrentIndex(-1);
    // The row seen last is the connected recorder's, when it is listed; a
    // choice of any row (row 0 included) connects while nothing is.
    const QString linked =
        QString("%1 (%2 : %3)")
            .arg(QString::fromStdString(Link_Temp.name), QString::fromStdString(Link_Temp.address))
            .arg(static_cast<int32_t>(Link_Temp.port));
    const bool on_linked = Connect_Flag == 1 && box->currentIndex() >= 0 &&
                           (box->currentText() == linked ||
                            (extra_.has_value() && Link_Temp == *extra_ && Extra_Selected()));
    last_comboBox1_index = on_linked ? box->currentIndex() : -1;
}

void Client_SoftwareAppDelegate::Connect_To_First_Entry() {
    if (window_->comboBox1->count() == 0) {
        // The removed recorder was the list's last: there is none to switch
        // to, and a recorder no longer listed is not left connected.
        Action_Scope action(action_depth_);
        Show_Unconnected_Panel(*engine_);
        Disconnect(*engine_);
        Drop_Target("Disconnect !");
        Set_Title(QString(), QString(), QString());
        Link_Temp = DVR_Entry{};
        Recorder_Changed(*engine_);
        window_->ImageView_Clear();
        return;
    }
    DVR_List_ItemIndex = 0;
    window_->comboBox1->setCurrentIndex(0);
    last_comboBox1_index = 0;
    ChangeCells(1);
    window_->ImageView_Clear();
}

void Client_SoftwareAppDelegate::Show_Wall() {
    if (!wall_) {
        const std::string file =
            (std::filesystem::path(locations_.dvr_file).parent_path() / kWallFileName).string();
        wall_ = std::make_unique<Wall_Window>(time_, file, [this](const DVR_Entry& entry) {
            // The recorder of the tile in the main window, with the full panel.
            const DVR_SETUP_ALL_STRUCT_H& list = doc_->Saved();
            for (int row = 0; row < Dvr_Entry_Count(list); ++row) {
                if (Credential_Key(Get_Dvr_Entry(list, row)) != Credential_Key(entry)) continue;
                Choose_Recorder(row);
                break;
            }
            wall_->close();
            window_->raise();
            window_->activateWindow();
        });
    }
    if (wall_->isVisible()) {
        wall_->close();
        return;
    }
    wall_->Open_From_List(doc_->Saved());
    wall_->show();
    wall_->raise();
    wall_->activateWindow();
}

}  // namespace vistrel
