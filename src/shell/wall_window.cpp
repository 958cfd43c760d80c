/*
 * Drives a grid of recorder tiles from one timer: each tick advances the tiles' engines and asks
 * for a repaint, and painting then reads whatever state and picture the tiles hold. The tile
 * vector, the layout number and the selected index are the shared state that painting, mouse, keys
 * and menu work from. Show_Recorders is the one place that fills the vector, whether called
 * directly or through Open_From_List, and closing empties it. Changing the recorders or the layout
 * writes the wall file at once, so nothing has to be saved on close.
 */
#include "shell/wall_window.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "engine/engine_face.h"
#include "shell/credential_store.h"

namespace vistrel {

namespace {

constexpr int kTickMs = 30;
// Height of the text strip at the top and at the bottom of a cell; a cell 198 pixels high leaves
// 158 for the picture.
constexpr int kBandHeight = 20;

}  // namespace

Wall_Window::Wall_Window(TimeSource& time, std::string wall_file,
                         std::function<void(const DVR_Entry&)> open)
    : time_(time), wall_file_(std::move(wall_file)), open_(std::move(open)) {
    setWindowTitle("Wall");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    resize(960, 600);
    // The window owns the timer as its parent. It stays stopped until Show_Recorders has tiles to
    // tick.
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

Wall_Window::~Wall_Window() = default;

// Replaces the whole wall: the old tiles are destroyed before the new ones are made, and the
// selection returns to the first tile. Entries past kWallMaxTiles are dropped.
void Wall_Window::Show_Recorders(const std::vector<DVR_Entry>& recorders, int layout) {
    tiles_.clear();
    for (size_t i = 0; i < recorders.size() && i < kWallMaxTiles; ++i) {
        tiles_.push_back(std::make_unique<Wall_Tile>(time_, recorders[i]));
        // The result is not needed here: a tile whose engine did not start says so in its own
        // state text.
        tiles_.back()->Start();
    }
    layout_ = layout;
    selected_ = 0;
    // Must follow the tiles and layout_, since Save builds the file from both.
    Save();
    if (!tiles_.empty()) timer_->start();
    update();
}

void Wall_Window::Open_From_List(const DVR_SETUP_ALL_STRUCT_H& list) {
    std::vector<DVR_Entry> entries;
    for (int i = 0; i < Dvr_Entry_Count(list); ++i) entries.push_back(Get_Dvr_Entry(list, i));
    Wall_Setup setup;
    std::vector<DVR_Entry> shown;
    if (Read_Wall_File(wall_file_, setup) == Wall_File_Read::Loaded && !setup.keys.empty()) {
        // The outer loop runs over the file's keys, so the saved order wins over the list's. A key
        // with no entry in the list is skipped, and the first entry wins if several share a key.
        for (const std::string& key : setup.keys) {
            for (const DVR_Entry& e : entries) {
                if (Credential_Key(e) == key) {
                    shown.push_back(e);
                    break;
                }
            }
        }
    }
    // Also reached when the file names recorders but none of them is in the list any more.
    if (shown.empty()) {
        for (size_t i = 0; i < entries.size() && i < kWallMaxTiles; ++i)
            shown.push_back(entries[i]);
    }
    Show_Recorders(shown, setup.layout);
}

void Wall_Window::Set_Layout(int layout) {
    layout_ = layout;
    Save();
    update();
}

// Writes the recorders in tile order with the layout. The title carries a failure and is set back
// by the next save that succeeds.
void Wall_Window::Save() {
    Wall_Setup setup;
    setup.layout = layout_;
    for (const auto& t : tiles_) setup.keys.push_back(Credential_Key(t->recorder()));
    save_error_.clear();
    if (!Write_Wall_File(wall_file_, setup, save_error_)) {
        setWindowTitle(QString("Wall (not saved: %1)").arg(QString::fromStdString(save_error_)));
    } else {
        setWindowTitle("Wall");
    }
}

void Wall_Window::Tick() {
    // Goes over the tiles themselves, not the cells shown, so a tile the layout leaves out would
    // still keep its connection serviced.
    for (auto& t : tiles_) t->Tick();
    update();
}

// Cells are numbered row by row. In a 960 x 600 window with 3 columns and 3 rows, index 4 gives
// column 1, row 1: a 320 x 200 cell at (320, 200). Division remainders stay as a strip at the
// right and bottom that belongs to no cell.
QRect Wall_Window::Tile_Rect(int index) const {
    int columns = 1, rows = 1;
    Wall_Grid(Tiles_Shown(), columns, rows);
    const int w = width() / columns;
    const int h = height() / rows;
    return QRect((index % columns) * w, (index / columns) * h, w, h);
}

// Returns -1 outside the cells. The index may be that of an empty cell, so callers compare it with
// tiles_.size() before using it.
int Wall_Window::Tile_At(const QPoint& p) const {
    for (int i = 0; i < Tiles_Shown(); ++i)
        if (Tile_Rect(i).contains(p)) return i;
    return -1;
}

void Wall_Window::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 20, 20));
    for (int i = 0; i < Tiles_Shown(); ++i) {
        const QRect cell = Tile_Rect(i).adjusted(1, 1, -1, -1);
        painter.fillRect(cell, QColor(40, 40, 40));
        // The layout can have more cells than there are recorders; the spare ones stay plain grey.
        if (size_t(i) >= tiles_.size()) continue;
        Wall_Tile& t = *tiles_[size_t(i)];
        const QRect picture_area = cell.adjusted(0, kBandHeight, 0, -kBandHeight);
        if (const uint8_t* pixels = t.Live_Pixels()) {
            Picture_Status d;
            Read_Picture_Status(t.engine(), d);
            const Picture_Rect& r = d.picture;
            // Wraps the picture's part of the frame without copying, at 3 bytes a pixel: a picture
            // at x 480, y 288 starts at byte 288 * 2880 + 480 * 3 = 830,880. The full frame stride
            // skips the rest of each row.
            const QImage picture(pixels + size_t(r.y) * kVideoFrameStride + r.x * 3, int(r.w),
                                 int(r.h), int(kVideoFrameStride), QImage::Format_RGB888);
            QSize size = picture.size().scaled(picture_area.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(picture_area.center());
            painter.drawImage(target, picture);
        } else {
            // No picture is live: the state in words, and no stale picture.
            painter.setPen(QColor(255, 200, 80));
            painter.drawText(picture_area.adjusted(8, 8, -8, -8),
                             Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(t.State_Text()));
        }
        painter.setPen(Qt::white);
        painter.drawText(cell.adjusted(6, 0, -6, 0).topLeft() + QPoint(0, 15),
                         QString::fromStdString(t.recorder().name));
        const QString bottom = t.state() == Wall_Tile::State::Live
                                   ? "LIVE " + QString::fromStdString(t.Picture_Time())
                                   : QString::fromStdString(t.State_Text());
        painter.drawText(
            QRect(cell.left() + 6, cell.bottom() - kBandHeight, cell.width() - 12, kBandHeight),
            Qt::AlignVCenter | Qt::AlignLeft, bottom);
        if (i == selected_) {
            painter.setPen(QPen(QColor(255, 210, 0), 3));
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
    }
}

void Wall_Window::keyPressEvent(QKeyEvent* event) {
    int columns = 1, rows = 1;
    const int shown = Tiles_Shown();
    Wall_Grid(shown, columns, rows);
    int next = selected_;
    switch (event->key()) {
        case Qt::Key_Left:
            next = selected_ - 1;
            break;
        case Qt::Key_Right:
            next = selected_ + 1;
            break;
        case Qt::Key_Up:
            next = selected_ - columns;
            break;
        case Qt::Key_Down:
            next = selected_ + columns;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Open_Selected();
            return;
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_0:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
        case Qt::Key_6:
        case Qt::Key_7:
        case Qt::Key_8:
        case Qt::Key_9:
            // The camera keys of the main window, on the selected tile: 1-9 and 0
            // for cameras 1 to 10.
            if (size_t(selected_) < tiles_.size())
                tiles_[size_t(selected_)]->Show_View((event->key() - Qt::Key_0 + 9) % 10);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // A move off the grid or onto an empty cell is ignored: with 3 columns and 7 tiles, Down from
    // 5 gives 8 and the selection stays. Left and Right step through the numbering, so they cross
    // from one row to the next.
    if (next >= 0 && next < shown && next < int(tiles_.size())) selected_ = next;
    update();
}

void Wall_Window::mousePressEvent(QMouseEvent* event) {
    const int at = Tile_At(event->position().toPoint());
    if (at >= 0 && at < int(tiles_.size())) selected_ = at;
    update();
}

void Wall_Window::mouseDoubleClickEvent(QMouseEvent* event) {
    // Selects first, because Open_Selected works from selected_.
    mousePressEvent(event);
    Open_Selected();
}

void Wall_Window::Open_Selected() {
    if (selected_ < 0 || size_t(selected_) >= tiles_.size() || !open_) return;
    open_(tiles_[size_t(selected_)]->recorder());
}

void Wall_Window::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const int at = Tile_At(event->pos());
    if (at >= 0 && at < int(tiles_.size())) {
        // What the tile shows: a camera or a split page, as the panel's keys.
        selected_ = at;
        Wall_Tile* t = tiles_[size_t(at)].get();
        Picture_Status shown;
        Read_Picture_Status(t->engine(), shown);
        // With no cameras known the menu has no camera entries; the splits are listed regardless,
        // and Show_View refuses a choice while the tile is not live.
        const int32_t channels = shown.cameras;
        for (int32_t c = 0; c < channels; ++c) {
            connect(menu.addAction(QString("Camera %1").arg(c + 1)), &QAction::triggered, this,
                    [t, c] { t->Show_View(c); });
        }
        const std::pair<const char*, int32_t> splits[] = {{"Split 1-4", kLayoutFirstSplit},
                                                          {"Split 1-9", kLayoutSplit9},
                                                          {"Split 1-16", kLayoutSplit16}};
        for (const auto& [text, layout] : splits) {
            connect(menu.addAction(text), &QAction::triggered, this,
                    [t, l = layout] { t->Show_View(l); });
        }
        menu.addSeparator();
    }
    // The number is the count of cells, the same value layout_ holds and the wall file keeps.
    const std::pair<const char*, int> layouts[] = {{"Layout: as many as the recorders", 0},
                                                   {"Layout: 1", 1},
                                                   {"Layout: 2 x 1", 2},
                                                   {"Layout: 2 x 2", 4},
                                                   {"Layout: 3 x 3", 9},
                                                   {"Layout: 4 x 4", 16}};
    for (const auto& [text, layout] : layouts) {
        QAction* a = menu.addAction(text);
        a->setCheckable(true);
        a->setChecked(layout_ == layout);
        connect(a, &QAction::triggered, this, [this, l = layout] { Set_Layout(l); });
    }
    menu.exec(event->globalPos());
}

void Wall_Window::closeEvent(QCloseEvent* event) {
    // Closed, the wall holds no connections; it reopens from its file.
    timer_->stop();
    // Save must not run after this: it would write a wall without recorders over the one to
    // reopen.
    tiles_.clear();
    QWidget::closeEvent(event);
}

}  // namespace vistrel
