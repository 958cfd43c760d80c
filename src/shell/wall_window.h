// The wall: up to 16 recorders of the DVR list side by side in a window of
// their own, each tile a Wall_Tile (its own engine, connection and
// reconnection), ticked every 30 ms. A tile shows the recorder's name, its
// state in words and, only while live, its picture and the picture's time.
// Arrows move between tiles, Enter or a double click opens the selected
// recorder in the main window, Esc closes the wall; the context menu picks
// the layout. The recorders and the layout are kept in "Wall.txt" beside
// "Dvr.ini" and the wall reopens as it was left.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/time_source.h"
#include "core/dvr_list_file.h"
#include "shell/wall_file.h"
#include "shell/wall_tile.h"

class QTimer;

namespace vistrel {

class Wall_Window final : public QWidget {
public:
    // `open` shows a recorder in the main window.
    Wall_Window(TimeSource& time, std::string wall_file,
                std::function<void(const DVR_Entry&)> open);
    ~Wall_Window() override;

    // Shows these recorders (at most 16), each on a tile of its own, in a
    // layout of `layout` tiles (0: as many as they need), and keeps the
    // choice in the wall file.
    void Show_Recorders(const std::vector<DVR_Entry>& recorders, int layout);
    // The recorders of `list` the wall file names, in its order; the first
    // 16 of the list when the file names none (or is missing).
    void Open_From_List(const DVR_SETUP_ALL_STRUCT_H& list);
    void Set_Layout(int layout);
    int Tiles_Shown() const { return Wall_Tiles(layout_, int(tiles_.size())); }
    int selected() const { return selected_; }
    size_t tile_count() const { return tiles_.size(); }
    Wall_Tile& tile(size_t i) { return *tiles_[i]; }
    // Saving the wall file failed: why (shown in the window title too).
    const std::string& save_error() const { return save_error_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QRect Tile_Rect(int index) const;
    int Tile_At(const QPoint& p) const;
    void Tick();
    void Save();
    void Open_Selected();

    TimeSource& time_;
    std::string wall_file_;
    std::function<void(const DVR_Entry&)> open_;
    std::vector<std::unique_ptr<Wall_Tile>> tiles_;
    int layout_ = 0;
    int selected_ = 0;
    QTimer* timer_ = nullptr;
    std::string save_error_;
};

}  // namespace vistrel
