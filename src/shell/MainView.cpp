#include "shell/MainView.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/A_Function.h"
#include "core/time_text.h"
#include "engine/engine_face.h"
#include "engine/panel_verbs.h"
#include "shell/NSImage_Trumpet_BG.h"
#include "shell/NSImage_Video.h"
#include "shell/setup_pages.h"
#include "shell/status_label.h"
#include "shell/title_editor.h"
#include "shell/video_presenter.h"

namespace vistrel {

namespace {
// The panel buffer holds whatever root picture the skin has (its canvas is at
// most 2 MiB of 2-byte pixels, 4 bytes each here); the view shows 324 x 640.
constexpr size_t kPanelBytes = 2 * 1024 * 1024 / 2 * 4;
constexpr uint8_t kClearGrey = 0x80;
constexpr uint32_t kClearPixel = 0xFF808080u;
}  // namespace

MainView::MainView()
    : video_(kVideoFrameStride * kVideoFrameHeight, kClearGrey),
      panel_(kPanelBytes),
      presenter_(new Video_Presenter(this)) {
    setWindowTitle("Vistrel Client Software");
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 6);

    auto* bar = new QHBoxLayout();
    comboBox1 = new QComboBox(central);
    // A fixed width: an item of a 63-byte name and a 63-byte address would
    // otherwise widen the window past the screen. The open list shows it whole.
    comboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox1->setMinimumContentsLength(32);
    comboBox1->view()->setTextElideMode(Qt::ElideNone);
    bar->addWidget(comboBox1);
    Close_Btn = new QPushButton("Close", central);
    Refresh_Btn = new QPushButton("Refresh", central);
    ShowList_Btn = new QPushButton("Show list", central);
    FullScreen_Btn = new QPushButton("Full screen", central);
    // Show mode's title names the size a press switches to.
    ShowMode_Btn = new QPushButton("Native size", central);
    Close_Btn->setToolTip("Disconnect from the recorder");
    Refresh_Btn->setToolTip("Connect to the chosen recorder again");
    ShowList_Btn->setToolTip("Edit the list of recorders");
    FullScreen_Btn->setToolTip("Show the video on the whole screen (Esc leaves)");
    ShowMode_Btn->setToolTip("Show mode: the picture at its native size or fitted to a frame");
    Snapshot_Btn = new QPushButton("Snapshot", central);
    for (QPushButton* b :
         {Close_Btn, Refresh_Btn, ShowList_Btn, FullScreen_Btn, ShowMode_Btn, Snapshot_Btn}) {
        // Reached with Tab; Enter or Space presses the focused button.
        b->setAutoDefault(true);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    label_time = new QLabel(central);
    label_time->setMinimumWidth(170);
    label_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(label_time);
    outer->addLayout(bar);

    auto* body = new QHBoxLayout();
    body->setSpacing(6);
    video_home_ = new QWidget(central);
    auto* video_layout = new QVBoxLayout(video_home_);
    video_layout->setContentsMargins(0, 0, 0, 0);
    presenter_->Clear(kClearPixel);
    SplitView = new NSImage_Video(presenter_->Shown_Pixels(), video_home_);
    if (Shm_Images* shared = presenter_->Shared_Images()) SplitView->Use_Surface(*shared);
    presenter_->on_shown = [this] {
        SplitView->Show_Picture(presenter_->Shown_Pixels());
        if (In_Full_Screen()) full_view_->Show_Picture(presenter_->Shown_Pixels());
    };
    video_layout->addWidget(SplitView);
    body->addWidget(video_home_, 1);
    panel_home_ = new QWidget(central);
    panel_home_->setFixedSize(kPanelWidth, kPanelHeight);
    body->addWidget(panel_home_, 0, Qt::AlignTop);
    outer->addLayout(body, 1);
    setCentralWidget(central);
    status_line = new Status_Label(this);
    statusBar()->addWidget(status_line, 1);
    statusBar()->setSizeGripEnabled(false);
    // Room for a 704 x 576 picture unscaled beside the whole panel.
    resize(sizeHint());
}

// Enter_Full_Screen makes that view without a parent, so Qt would not delete it along with this
// window. Deleting a null pointer does nothing when there is no such view.
MainView::~MainView() {
    // The full-screen view shows this window's buffer, so it goes with it.
    delete full_view_.data();
}

// To be called once, before the panel or the setup pages are needed: each call would create a new
// set of widgets. The engine is kept by address and has to outlive its use here.
void MainView::Attach_Engine(Engine& e, YUV2_View_Count& views) {
    e_ = &e;
    ControlView = new YUV2_View(e, views, panel_.data(), panel_home_);
    ControlView->move(0, 0);
    // The backup path label over the panel; shown while the backup page is.
    // It sits under the start key, where the shipped panel leaves room (its
    // TO field is at the label's customary place, 40, 250), in the panel's
    // light text colour and a size at which a whole file name fits.
    saveFilePathField = new QLabel(ControlView);
    saveFilePathField->setGeometry(36, 335, 288, 22);
    saveFilePathField->setFont(QFont("Arial", 11));
    saveFilePathField->setStyleSheet("color: #c8d0dc;");
    saveFilePathField->setTextInteractionFlags(Qt::NoTextInteraction);
    saveFilePathField->hide();
    setupView = new Setup_Pages(e, video_home_);
    // The setup pages share a layout with SplitView, and the two take turns in the same place:
    // Setup_Page_Step hides the picture when it shows the pages, and Hide_Setup_Pages swaps them
    // back.
    video_home_->layout()->addWidget(setupView);
    setupView->hide();
    trumpet = new Trumpet_Icons(e, SplitView);
}

void MainView::Setup_Page_Step(int32_t setup_successful, int32_t setup_write_flag) {
    if (setupView == nullptr) return;
    if (setupView->isHidden()) {
        SplitView->hide();
        setupView->show();
    }
    setupView->Setup_Page_Step(setup_successful, setup_write_flag);
    Run_Setup_Clock();
}

bool MainView::Setup_Pages_Visible() const {
    return setupView != nullptr && !setupView->isHidden();
}

void MainView::Hide_Setup_Pages() {
    if (setupView != nullptr) setupView->hide();
    SplitView->show();
}

void MainView::initSetupView() {
    if (setupView != nullptr) setupView->initSetupView();
}

void MainView::setTrumpetImage() {
    if (trumpet != nullptr) trumpet->Update();
}

void MainView::Mac_Video_Title_Edit_Enable(int enable) {
    if (setupView != nullptr) setupView->title_editor->Mac_Video_Title_Edit_Enable(enable);
}

void MainView::Set_Setup_Level(int level) {
    if (setupView != nullptr) setupView->title_editor->Set_Setup_Level(level);
}

void MainView::Show_Save_File_Path_Field(bool visible) {
    if (saveFilePathField != nullptr) saveFilePathField->setVisible(visible);
}

// The panel's paint converts its whole image for the screen: skipped when the
// tick's paint left the pixels as they were (the view repaints itself for its
// focus ring and for exposures).
void MainView::Redraw_Panel() {
    if (ControlView == nullptr) return;
    const int32_t paints = e_ != nullptr ? Panel_Paints(*e_) : -1;
    if (paints >= 0 && paints == panel_paints_shown_) return;
    panel_paints_shown_ = paints;
    ControlView->update();
}

void MainView::Set_Time_Label(const char* text) {
    if (!live_) return;
    label_time->setText(QString::fromUtf8(text));
    if (e_ == nullptr) return;
    Picture_Status shown;
    Read_Picture_Status(*e_, shown);
    if (shown.mode == Use_Mode::Live) {
        clock_stamp_ = Time_To_Stamp(shown.time);
        clock_since_.start();
    }
}

void MainView::Run_Setup_Clock() {
    if (!live_ || !clock_since_.isValid()) return;
    const uint32_t stamp = clock_stamp_ + static_cast<uint32_t>(clock_since_.elapsed() / 1000);
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    char label[64];
    std::snprintf(label, sizeof label, "%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    const QString text = QString::fromLatin1(label);
    if (label_time->text() != text) label_time->setText(text);
}

void MainView::Show_Time_Label(const QString& text) {
    label_time->setText(text);
    // Paints at once instead of waiting for the event loop, so the label is seen even if the
    // caller goes straight on with longer work.
    label_time->repaint();
}

void MainView::Show_Status(const QString& text) {
    status_text_ = text;
    // The backup's note on a line of its own, never joined to the other.
    const QString line = backup_note_.isEmpty() ? text
                         : text.isEmpty()       ? backup_note_
                                                : text + "\n" + backup_note_;
    status_line->Set_Line(line);
}

void MainView::Show_Backup_Note(const QString& note) {
    backup_note_ = note;
    Show_Status(status_text_);
}

void MainView::Backup_Ended(const Backup_Status& o) {
    // One file is named; several are counted (their names follow one rule).
    const QString files =
        o.files.size() == 1
            ? QString::fromStdString(std::filesystem::path(o.files.front()).filename().string())
        : o.files.empty() ? QString("no file")
                          : QString("%1 files").arg(o.files.size());
    if (!o.error.empty()) {
        Show_Backup_Note("Backup failed: " + QString::fromStdString(o.error));
        // A failed download is not "done": the key goes back to its start
        // state and the panel's other keys work again.
        if (e_ != nullptr) Show_Backup_Not_Started(*e_);
    } else if (!o.ended_early.empty()) {
        Show_Backup_Note(QString("Backup ended early, %1: %2 written")
                             .arg(QString::fromStdString(o.ended_early), files));
    } else if (!o.faults.empty()) {
        // The recorder's data was faulty: no plain "done".
        Show_Backup_Note(QString("Backup done with faults, %1: %2 written")
                             .arg(QString::fromStdString(o.faults), files));
    } else if (o.files.empty()) {
        Show_Backup_Note("Backup done, no file written: " + Backup_Range_Text() +
                         " holds no video");
    } else if (e_ != nullptr && o.percent < 100) {
        // Stopped by the user: what was downloaded so far is kept.
        Show_Backup_Note(QString("Backup stopped at %1 %: %2 written in %3")
                             .arg(o.percent)
                             .arg(files, QString::fromStdString(backup_folder)));
    } else {
        QString note =
            QString("Backup written: %1 in %2").arg(files, QString::fromStdString(backup_folder));
        if (o.recording_end != 0) {
            char when[32];
            get_Time_String(o.recording_end, when, sizeof when, 0);
            note += QString(" (the recording ends at %1)").arg(when);
        }
        Show_Backup_Note(note);
    }
}

// "camera 2, 2027/01/03 12:00:00 to 12:10:00".
QString MainView::Backup_Range_Text() const {
    if (e_ == nullptr) return "that time";
    Backup_Status b;
    Read_Backup_Status(*e_, b);
    char from[32] = {};
    char to[32] = {};
    get_Time_String(b.from, from, sizeof from, 0);
    get_Time_String(b.to, to, sizeof to, 0);
    return QString("camera %1, %2 to %3").arg(b.camera + 1).arg(from, to);
}

QString MainView::Status() const {
    return status_line->Line();
}

void MainView::Set_Live(bool live) {
    if (live_ == live) return;
    live_ = live;
    clock_since_.invalidate();  // the next connection's clock is its own
    if (e_ != nullptr) Set_Video_Pixels(*e_, Video_Pixels());
    if (!live) ImageView_Clear();
}

bool MainView::In_Full_Screen() const {
    return !full_view_.isNull() && full_view_->isVisible();
}

void MainView::Enter_Full_Screen() {
    if (In_Full_Screen()) return;
    auto* view = new NSImage_Video(presenter_->Shown_Pixels());
    view->Make_Full_Screen_Window();
    view->Set_Bitmap_Size(SplitView->Bitmap_Width(), SplitView->Bitmap_Height());
    view->Set_Image_Size(SplitView->Image_Width(), SplitView->Image_Height());
    view->Set_Native(SplitView->Native());
    view->setWindowTitle(windowTitle());
    if (QScreen* on = screen()) view->setScreen(on);  // the screen the window is on
    full_view_ = view;
    if (on_full_screen_view) on_full_screen_view(view);
    view->showFullScreen();
    view->activateWindow();
    view->setFocus();
}

void MainView::Leave_Full_Screen() {
    if (In_Full_Screen()) full_view_->close();
    activateWindow();
}

void MainView::Set_Native(bool native) {
    SplitView->Set_Native(native);
    if (In_Full_Screen()) full_view_->Set_Native(native);
}

void MainView::Refresh_Video_View(uint32_t frame_w, uint32_t frame_h) {
    if (!live_) return;  // a picture of a connection that is gone
    ++video_refreshes;
    if (SplitView->isHidden()) SplitView->show();
    const int w = static_cast<int>(frame_w);
    const int h = static_cast<int>(frame_h);
    if (SplitView->Bitmap_Width() != w || SplitView->Bitmap_Height() != h) {
        SplitView->Set_Bitmap_Size(w, h);
        SplitView->Set_Image_Size(w, h);
    }
    if (In_Full_Screen()) {
        full_view_->Set_Bitmap_Size(SplitView->Bitmap_Width(), SplitView->Bitmap_Height());
        full_view_->Set_Image_Size(SplitView->Image_Width(), SplitView->Image_Height());
    }
    // The picture goes on screen when it is due, which may be after this tick.
    presenter_->Picture_Ready(e_ != nullptr ? Shown_Picture_Due_In_Ms(*e_) : 0);
    if (video_refreshes == 1 && on_first_picture) on_first_picture();
}

void MainView::ImageView_Clear() {
    ++video_clears;
    if (e_ != nullptr) Reset_Video_Frame(*e_);
    // The setup pages stand in the video view's place: shown beside them, the
    // view would make the window grow, and it would keep that size.
    if (!Setup_Pages_Visible()) SplitView->show();
    SplitView->Set_Bitmap_Size(static_cast<int>(kVideoFrameWidth),
                               static_cast<int>(kVideoFrameHeight));
    std::fill(video_.begin(), video_.end(), kClearGrey);
    SplitView->Set_Image_Size(704, 576);
    if (In_Full_Screen()) {
        full_view_->Set_Bitmap_Size(SplitView->Bitmap_Width(), SplitView->Bitmap_Height());
        full_view_->Set_Image_Size(704, 576);
    }
    presenter_->Clear(kClearPixel);
}

uint32_t* MainView::Video_Pixels32() {
    return live_ ? presenter_->Compose_Pixels() : nullptr;
}

const uint8_t* MainView::Shown_Pixels() {
    const uint32_t* shown = presenter_->Shown_Pixels();
    for (size_t y = 0; y < kVideoFrameHeight; ++y) {
        uint8_t* out = video_.data() + y * kVideoFrameStride;
        const uint32_t* in = shown + y * kVideoFrameWidth;
        for (size_t x = 0; x < kVideoFrameWidth; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(in[x] >> 16);
            out[1] = static_cast<uint8_t>(in[x] >> 8);
            out[2] = static_cast<uint8_t>(in[x]);
        }
    }
    return video_.data();
}

void MainView::StartBackup() {
    if (e_ == nullptr || backup_folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(backup_folder, error);
    if (error) {
        Backup_Refused(QString("Backup not started: the folder %1 cannot be made (%2)")
                           .arg(QString::fromStdString(backup_folder),
                                QString::fromStdString(error.message())));
        return;
    }
    // The camera and the range the panel chose.
    Backup_Status chosen;
    Read_Backup_Status(*e_, chosen);
    const Backup_Start_Result start =
        Start_Backup(*e_, chosen.camera, chosen.from, chosen.to, backup_folder);
    if (start.outcome != Backup_Start::kStarted) {
        Backup_Refused("Backup not started: the end time must be after the start time");
        return;
    }
    if (saveFilePathField != nullptr)
        saveFilePathField->setText(QString::fromStdString(start.name));
    backup_path_ = QString::fromStdString(start.path);
    Show_Backup_Note(QString("Backup to %1 ...").arg(backup_path_));
}

void MainView::Backup_Progress(int percent, uint32_t reached) {
    char when[32];
    get_Time_String(reached, when, sizeof when, 0);
    Show_Backup_Note(QString("Backup to %1: %2 %, %3").arg(backup_path_).arg(percent).arg(when));
}

void MainView::Backup_Refused(const QString& why) {
    Show_Backup_Note(why);
    if (saveFilePathField != nullptr) saveFilePathField->clear();
    Show_Backup_Not_Started(*e_);
}

void MainView::FinishBackup() {
    if (backup_folder.empty()) return;
    // A set reveal_folder takes the place of the desktop's file manager; otherwise the folder is
    // opened as a local file URL, which also copes with spaces in the path.
    if (reveal_folder) {
        reveal_folder(backup_folder);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(backup_folder)));
    }
}

// The handler set by the delegate closes the list window and quits the application, so closing
// this window ends the program.
void MainView::closeEvent(QCloseEvent* event) {
    event->accept();
    if (on_close) on_close();
}

}  // namespace vistrel
