// What the main window adds for watching: a double click on a camera's cell
// of a split page shows that camera alone (and back again), a snapshot of the
// picture on screen into the Pictures folder, and keyboard shortcuts for the
// cameras, full screen, Refresh, the DVR list and the snapshot, listed in
// the Help menu. Views are chosen through the panel's own keys, so the
// recorder is asked for them exactly as a press on the panel would.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/A_Function.h"

class QAction;
class QMenu;
class QWidget;

namespace vistrel {

struct Engine;
class MainView;
class Day_Timeline;
class Picture_Badge;

// The camera (0-based) in the cell of split `layout` at (fx, fy), the place
// in the picture as fractions of its width and height; -1 for a layout that
// is no split page, a place outside the picture or a cell without a camera of
// a recorder of `channels` cameras.
int32_t Split_Cell_Camera(int32_t layout, int32_t channels, double fx, double fy);

// "RECORDER_CH03_20261218-212600.png" for camera 3, "..._CH01-04_..." for
// the split page of cameras 1 to 4; characters a file name cannot hold in
// the recorder's name become '_'.
QString Snapshot_File_Name(const QString& recorder, int32_t layout, int32_t channels,
                           const Time_Struct_HEADER& picture_time);

// "<Pictures>/Vistrel Client Software".
QString Default_Snapshot_Folder();

class Viewer_Extras final : public QObject {
public:
    struct Actions {
        std::function<void()> refresh;
        std::function<void()> show_list;
        std::function<void()> full_screen;
        std::function<QString()> recorder_name;
        std::function<void()> show_wall = {};
    };
    Viewer_Extras(Engine& e, MainView& window, Actions actions);

    // Shows camera `camera` (0-based) alone, as its panel key does; the
    // split page shown before is kept for the way back.
    bool Show_Camera(int32_t camera);
    // Saves the picture on screen as a PNG into the snapshot folder and says
    // in the status line where it went (or why not). The path, or empty.
    QString Take_Snapshot();

    QString snapshot_folder = Default_Snapshot_Folder();
    QMenu* help_menu = nullptr;
    QAction* snapshot_action = nullptr;
    std::vector<QAction*> camera_actions;  // cameras 1 to 16
    QAction* sound_action = nullptr;
    Picture_Badge* badge = nullptr;    // LIVE / PLAYBACK and the picture's time
    Day_Timeline* timeline = nullptr;  // the day's recordings, in playback
    // After each service tick: the badge and the timeline follow the engine.
    void After_Tick();
    // In playback: plays from the start of the next (dir 1) or previous
    // (dir -1) recording of the day; says in the status bar what it did.
    bool Jump_Recording(int dir);
    // The keys and what they do, as the Help menu lists them: one line of
    // key, tab, meaning each, and the same as a two-column table.
    static const std::vector<std::pair<QString, QString>>& Shortcuts();
    static QString Shortcut_Text();
    static QString Shortcut_Table();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Add_Shortcuts();
    QAction* Add_Action(const QString& text, const QKeySequence& key, std::function<void()> run);
    void Double_Click(QWidget* view, QPointF at);
    int32_t Layout() const;

    Engine& e_;
    MainView& window_;
    QObject* video_view_;          // compared only: events may come while the window goes
    QPointer<QObject> full_view_;  // the full-screen view, while there is one
    Actions actions_;
    int32_t split_before_single_ = -1;  // the split page a double click left
};

}  // namespace vistrel
