/*
 * Turns double clicks, shortcuts and menu entries into requests to the engine or the window, and
 * saves the shown picture as a PNG. A layout number below kLayoutFirstSplit is a single 0-based
 * camera; Page_Of turns a split layout into its cells, and both the lookup of a clicked cell and
 * the snapshot's name rest on it. Show_Camera and Double_Click share split_before_single_, the
 * page to return to. Double clicks arrive through eventFilter, shortcuts through the actions made
 * in Add_Shortcuts.
 */
#include "shell/viewer_extras.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <algorithm>

#include "core/time_text.h"
#include "engine/engine_face.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/day_timeline.h"
#include "shell/picture_badge.h"

namespace vistrel {

namespace {

constexpr int kStatusShownMs = 15000;
constexpr int32_t kCameras = 16;
constexpr uint8_t kClearGrey = 0x80;

// Cells are filled row by row, so the cell at 0-based column c and row r holds camera first + r *
// side + c.
struct Split_Page {
    int32_t side;   // cells across and down
    int32_t first;  // camera in the top-left cell
};

// The split layouts as the recorder composes them: four-way pages from
// cameras 1, 5, 9 and 13, nine-way from 1 and from 10 (cameras 10 to 16 and
// two blank cells), sixteen-way. An 8-camera recorder shows its nine-way page for the
// third four-way key.
bool Page_Of(int32_t layout, int32_t channels, Split_Page& page) {
    if (channels == 8 && layout == kLayoutSplit9to12) layout = kLayoutSplit9;
    // Indexed by layout - kLayoutFirstSplit, so the entries must stay in the order of the layout
    // constants, with kLayoutSplit16 last.
    static constexpr Split_Page kPages[] = {{2, 0}, {2, 4}, {2, 8}, {2, 12},
                                            {3, 0}, {3, 9}, {4, 0}};
    if (layout < kLayoutFirstSplit || layout > kLayoutSplit16) return false;
    page = kPages[layout - kLayoutFirstSplit];
    return true;
}

Picture_Status Shown(const Engine& e) {
    Picture_Status shown;
    Read_Picture_Status(e, shown);
    return shown;
}

// The cameras of a split page, for the snapshot's name.
QString Cameras_Text(int32_t layout, int32_t channels) {
    Split_Page page;
    // A layout that is no split page is the 0-based camera itself: layout 2 gives "CH03".
    if (!Page_Of(layout, channels, page)) return QString("CH%1").arg(layout + 1, 2, 10, QChar('0'));
    const int32_t cells = page.side * page.side;
    // The nine-way page from camera 10 has 9 cells but ends at camera 16: min(9 + 9, 16) - 1 is
    // 15, which gives "CH10-16".
    int32_t last = std::min(page.first + cells, kCameras) - 1;
    // Pages that start at camera 1 end at the recorder's last camera: sixteen cells on 8 channels
    // give "CH01-08". The lower bound of 1 keeps the range valid while the channel count is still
    // 0.
    if (page.first == 0) last = std::min(cells, std::max(channels, 1)) - 1;
    return QString("CH%1-%2")
        .arg(page.first + 1, 2, 10, QChar('0'))
        .arg(last + 1, 2, 10, QChar('0'));
}

// Compares just the w * 3 picture bytes of each row; what lies between them and the next row,
// kVideoFrameStride further on, is not looked at. The first other byte ends the search, so a real
// picture usually costs very little.
bool All_Grey(const uint8_t* rgb, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rgb + static_cast<size_t>(y) * kVideoFrameStride;
        for (int x = 0; x < w * 3; ++x) {
            if (row[x] != kClearGrey) return false;
        }
    }
    return true;
}

}  // namespace

int32_t Split_Cell_Camera(int32_t layout, int32_t channels, double fx, double fy) {
    Split_Page page;
    if (!Page_Of(layout, channels, page)) return -1;
    // Written as a negated range so that a NaN fails it as well. 1.0 itself is outside: on a
    // four-way page it would give column 2, which is the first cell of the next row.
    if (!(fx >= 0.0 && fx < 1.0 && fy >= 0.0 && fy < 1.0)) return -1;
    const auto column = static_cast<int32_t>(fx * page.side);
    const auto row = static_cast<int32_t>(fy * page.side);
    // On the four-way page from camera 5, the place (0.7, 0.2) is column 1, row 0, hence camera
    // index 4 + 0 + 1 = 5, which is camera 6.
    const int32_t camera = page.first + row * page.side + column;
    // Blank cells end here: the eighth cell of the nine-way page from camera 10 gives 9 + 7 = 16,
    // and the ninth cell of the nine-way page from camera 1 gives 8 on an 8-camera recorder; both
    // become -1.
    return camera < channels && camera < kCameras ? camera : -1;
}

QString Snapshot_File_Name(const QString& recorder, int32_t layout, int32_t channels,
                           const Time_Struct_HEADER& t) {
    QString name = recorder.trimmed();
    for (QChar& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c.isSpace() ||
            c.category() == QChar::Other_Control)
            c = '_';
    }
    // A leading dot would make the snapshot a hidden file on Unix: ".shop" becomes
    // "Recorder.shop", and an empty name becomes "Recorder".
    if (name.isEmpty() || name.startsWith('.')) name.prepend("Recorder");
    const QString when = QString::asprintf("%04u%02u%02u-%02u%02u%02u", t.year, t.month, t.day,
                                           t.hour, t.minute, t.second);
    return QString("%1_%2_%3.png").arg(name, Cameras_Text(layout, channels), when);
}

QString Default_Snapshot_Folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath("Vistrel Client Software");
}

Viewer_Extras::Viewer_Extras(Engine& e, MainView& window, Actions actions)
    : QObject(&window),
      e_(e),
      window_(window),
      video_view_(window.SplitView),
      actions_(std::move(actions)) {
    window_.SplitView->installEventFilter(this);
    badge = new Picture_Badge(e, window, window.SplitView);
    timeline = new Day_Timeline(e, window, window.SplitView);
    Add_Shortcuts();
    // The full-screen view answers the same double click and keys.
    window_.on_full_screen_view = [this](NSImage_Video* view) {
        // The same filter object serves both views; eventFilter tells them apart by pointer.
        // full_view_ turns null by itself when the view is destroyed, so a stale address is not
        // compared.
        view->installEventFilter(this);
        full_view_ = view;
        // The actions have window context and answer in the window of a widget they were added to,
        // so a view in a window of its own needs them added again. These are the same QAction
        // objects, not copies: a change to one shows in both places.
        for (QAction* a : window_.actions()) view->addAction(a);
    };
    connect(window_.Snapshot_Btn, &QPushButton::clicked, this, [this] { Take_Snapshot(); });
}

const std::vector<std::pair<QString, QString>>& Viewer_Extras::Shortcuts() {
    // Nothing ties these lines to the actions made in Add_Shortcuts: a key changed there has to be
    // changed here by hand. Shortcut_Text and Shortcut_Table both draw on this list.
    static const std::vector<std::pair<QString, QString>> keys = {
        {"Tab, Shift+Tab", "the next or previous control: recorder box, buttons, panel"},
        {"Arrow keys", "on the panel: move the focus ring from key to key"},
        {"Enter, Space", "on the panel: press the key in the ring (held: repeats)"},
        {"Enter", "in the recorder box: connect to the recorder shown"},
        {"1 ... 9, 0", "cameras 1 to 10"},
        {"Ctrl+1 ... Ctrl+6", "cameras 11 to 16"},
        {"Double click", "a camera of a split page alone, and back"},
        {"Ctrl+M", "sound on or off"},
        {"Page Down, Page Up", "in playback: the next or previous recording of the day"},
        {"F11", "full screen (Esc or F11 leaves it)"},
        {"F5", "Refresh: connect to the chosen recorder again"},
        {"Ctrl+L", "the DVR list"},
        {"Ctrl+S", "snapshot of the picture into the Pictures folder"},
        {"Ctrl+G", "the wall: recorders of the DVR list side by side (Esc returns)"},
    };
    return keys;
}

QString Viewer_Extras::Shortcut_Text() {
    QString text;
    for (const auto& [key, what] : Shortcuts()) text += key + "\t" + what + "\n";
    // Takes off the line break after the last entry.
    text.chop(1);
    return text;
}

// A table, so the two columns line up whatever the font.
QString Viewer_Extras::Shortcut_Table() {
    QString html = "<table cellspacing=\"0\" cellpadding=\"3\">";
    for (const auto& [key, what] : Shortcuts()) {
        html += "<tr><td><b>" + key.toHtmlEscaped() + "</b></td><td>" + what.toHtmlEscaped() +
                "</td></tr>";
    }
    return html + "</table>";
}

QAction* Viewer_Extras::Add_Action(const QString& text, const QKeySequence& key,
                                   std::function<void()> run) {
    auto* action = new QAction(text, &window_);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    // With `this` as the context object, the connection ends when this object is destroyed, so
    // `run` is not called on captured members that are gone.
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Adding the action to the window is what makes its key work without a menu entry, as "Leave
    // full screen" needs.
    window_.addAction(action);
    return action;
}

void Viewer_Extras::Add_Shortcuts() {
    QMenu* view = window_.menuBar()->addMenu("&View");
    snapshot_action =
        Add_Action("Snapshot", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Take_Snapshot(); });
    view->addAction(snapshot_action);
    view->addAction(Add_Action("Full screen", QKeySequence(Qt::Key_F11), [this] {
        // The callbacks may be left unset, and calling an empty std::function throws, so each is
        // tested first.
        if (actions_.full_screen) actions_.full_screen();
    }));
    // Esc in the window itself: the full-screen view takes it while it has the keys.
    Add_Action("Leave full screen", QKeySequence(Qt::Key_Escape),
               [this] { window_.Leave_Full_Screen(); });
    view->addAction(Add_Action("Refresh", QKeySequence(Qt::Key_F5), [this] {
        if (actions_.refresh) actions_.refresh();
    }));
    view->addAction(Add_Action("DVR list", QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        if (actions_.show_list) actions_.show_list();
    }));
    view->addAction(Add_Action("Wall", QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        if (actions_.show_wall) actions_.show_wall();
    }));
    sound_action = Add_Action("Sound on/off", QKeySequence(Qt::CTRL | Qt::Key_M),
                              [this] { Switch_Sound(e_); });
    view->addAction(sound_action);
    view->addAction(Add_Action("Next recording", QKeySequence(Qt::Key_PageDown),
                               [this] { Jump_Recording(1); }));
    view->addAction(Add_Action("Previous recording", QKeySequence(Qt::Key_PageUp),
                               [this] { Jump_Recording(-1); }));
    QMenu* cameras = view->addMenu("Cameras");
    for (int32_t camera = 0; camera < kCameras; ++camera) {
        // 1 to 9 and 0 for cameras 1 to 10; Ctrl with 1 to 6 for 11 to 16.
        const QKeySequence key = camera < 10 ? QKeySequence(Qt::Key_0 + (camera + 1) % 10)
                                             : QKeySequence(Qt::CTRL | (Qt::Key_1 + camera - 10));
        // `camera` is captured by value because the loop variable is gone when the key is pressed.
        // In the key above, index 9 gives (9 + 1) % 10 = 0, the key 0, and index 10 gives Ctrl+1.
        QAction* a = Add_Action(QString("Camera %1").arg(camera + 1), key,
                                [this, camera] { Show_Camera(camera); });
        cameras->addAction(a);
        // Pushed in camera order, so the index in camera_actions is the 0-based camera.
        camera_actions.push_back(a);
    }
    help_menu = window_.menuBar()->addMenu("&Help");
    help_menu->addAction("Keyboard shortcuts", this, [this] {
        auto* box = new QMessageBox(QMessageBox::Information, "Keyboard shortcuts",
                                    Shortcut_Table(), QMessageBox::Ok, &window_);
        box->setTextFormat(Qt::RichText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();  // window-modal: the tick goes on
    });
    window_.Snapshot_Btn->setToolTip("Save the picture as a PNG in the Pictures folder (Ctrl+S)");
    window_.FullScreen_Btn->setToolTip("Show the video on the whole screen (F11; Esc leaves)");
    window_.Refresh_Btn->setToolTip("Connect to the chosen recorder again (F5)");
    window_.ShowList_Btn->setToolTip("Edit the list of recorders (Ctrl+L)");
    // The menu bar takes room above the picture, which stays unscaled.
    window_.resize(window_.sizeHint());
}

void Viewer_Extras::After_Tick() {
    badge->Step();
    timeline->Step();
}

bool Viewer_Extras::Jump_Recording(int dir) {
    auto say = [this](const QString& text) {
        window_.statusBar()->showMessage(text, kStatusShownMs);
    };
    uint32_t to = 0;
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // engine's function.
    switch (vistrel::Jump_Recording(e_, dir, to)) {
        case Jump_Result::Done:
            break;
        case Jump_Result::Not_In_Playback:
            say("Next and previous recording work in playback.");
            return false;
        case Jump_Result::None_That_Way:
            say(dir > 0 ? "No later recording on this day." : "No earlier recording on this day.");
            return false;
        case Jump_Result::Wrong_Page:
            return false;
    }
    char when[32] = {};
    get_Time_String(to, when, sizeof when, 0);
    say(QString("Playing from the %1 recording, %2.").arg(dir > 0 ? "next" : "previous").arg(when));
    return true;
}

int32_t Viewer_Extras::Layout() const {
    return Shown(e_).layout;
}

bool Viewer_Extras::Show_Camera(int32_t camera) {
    // Read before the new layout is asked for, since afterwards the status may already show the
    // single camera.
    const int32_t before = Layout();
    if (!Show_Live_Layout(e_, camera)) return false;
    // A change from one single camera to another keeps the page remembered earlier, and a refused
    // request changes nothing.
    if (before >= kLayoutFirstSplit) split_before_single_ = before;
    return true;
}

bool Viewer_Extras::eventFilter(QObject* watched, QEvent* event) {
    // Double_Click casts the watched widget to NSImage_Video, so no object of another type may
    // pass this test.
    const bool view = watched == video_view_ || (full_view_ && watched == full_view_.data());
    if (view && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            Double_Click(static_cast<QWidget*>(watched), mouse->position());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// On a split page: the camera under the pointer alone. On a single camera:
// back to the split page it was chosen from (the four-way page holding it
// when it was chosen otherwise).
void Viewer_Extras::Double_Click(QWidget* view, QPointF at) {
    if (!window_.Live()) return;
    const Picture_Status shown = Shown(e_);
    const int32_t layout = shown.layout;
    const int32_t channels = shown.cameras;
    if (layout >= kLayoutFirstSplit) {
        // The fractions are taken within the picture, not the widget. With a picture at x 100 and
        // 640 wide, a click at x 420 gives 0.5, the right column of a four-way page; a click in
        // the margin falls outside 0 to 1 and yields no camera.
        const QRect r = static_cast<NSImage_Video*>(view)->Picture_Rect();
        if (r.width() <= 0 || r.height() <= 0) return;
        const int32_t camera = Split_Cell_Camera(layout, channels, (at.x() - r.x()) / r.width(),
                                                 (at.y() - r.y()) / r.height());
        if (camera >= 0) Show_Camera(camera);
        return;
    }
    // Without a remembered page, camera index 6 gives 6 / 4 = 1, the second four-way page (cameras
    // 5 to 8). This relies on the four-way pages being the first split layouts.
    const int32_t back =
        split_before_single_ >= 0 ? split_before_single_ : kLayoutFirstSplit + layout / 4;
    // The page is forgotten only once the request is accepted, so after a refusal the next double
    // click tries it again.
    if (Show_Live_Layout(e_, back)) split_before_single_ = -1;
}

QString Viewer_Extras::Take_Snapshot() {
    const int w = window_.SplitView->Bitmap_Width();
    const int h = window_.SplitView->Bitmap_Height();
    const uint8_t* pixels = window_.Shown_Pixels();
    auto say = [this](const QString& text) {
        window_.statusBar()->showMessage(text, kStatusShownMs);
    };
    // The size is tested before All_Grey, which would call an empty picture grey. A picture of
    // nothing but the clear colour counts as no picture.
    if (!window_.Live() || window_.video_refreshes == 0 || w <= 0 || h <= 0 ||
        All_Grey(pixels, w, h)) {
        say("Snapshot not saved: no picture on screen.");
        return {};
    }
    // This QImage constructor only wraps the window's buffer; copy() gives the snapshot pixels of
    // its own. The stride is passed because the rows lie kVideoFrameStride bytes apart whatever
    // the width.
    const QImage image =
        QImage(pixels, w, h, static_cast<qsizetype>(kVideoFrameStride), QImage::Format_RGB888)
            .copy();
    QDir folder(snapshot_folder);
    // Makes missing parent folders too, and succeeds when the folder is already there.
    if (!folder.mkpath(".")) {
        say("Snapshot not saved: cannot make the folder " + snapshot_folder + ".");
        return {};
    }
    const QString recorder = actions_.recorder_name ? actions_.recorder_name() : QString();
    const Picture_Status shown = Shown(e_);
    const QString name = Snapshot_File_Name(recorder, shown.layout, shown.cameras, shown.time);
    // Two snapshots within one second of picture time: the second gets a number.
    QString path = folder.filePath(name);
    for (int n = 2; QFileInfo::exists(path); ++n) {
        // completeBaseName cuts only the last suffix, so dots in a recorder's name survive:
        // "a.b_CH03_... .png" becomes "a.b_CH03_...-2.png". Each number starts again from `name`,
        // so they do not pile up.
        path = folder.filePath(QFileInfo(name).completeBaseName() + QString("-%1.png").arg(n));
    }
    if (!image.save(path, "PNG")) {
        say("Snapshot not saved: cannot write " + path + ".");
        return {};
    }
    say("Snapshot saved to " + path);
    return path;
}

}  // namespace vistrel
