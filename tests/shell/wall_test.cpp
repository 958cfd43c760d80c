// The wall's tiles against simulated recorders over TCP, and its file: four
// tiles show four live pictures (their strips read back with the recorder's
// time); a recorder that goes away makes its tile say so in words and hand
// out no picture while the others play on, and the tile is live again once
// the recorder is back; a refused login is not tried again. The wall file
// keeps its recorders and layout, and a broken file is not taken for one.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "core/A_Function.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "media/mobile_service.h"
#include "shell/wall_file.h"
#include "shell/wall_tile.h"
#include "shell/wall_window.h"
#include "sim/recorder.h"
#include "sim/video/strip.h"

using namespace vistrel;

namespace {

constexpr int kLiveTimeoutMs = 15000;

std::unique_ptr<sim::Recorder> Start_Recorder(uint16_t port, const std::string& password) {
    sim::RecorderOptions o;
    o.port = port;
    o.channels = 4;
    o.audio = false;
    o.accounts.push_back({"ad", password});
    if (std::getenv("WALL_TEST_LOG"))
        o.log = [](const std::string& l) { std::fprintf(stderr, "sim: %s\n", l.c_str()); };
    auto r = std::make_unique<sim::Recorder>(o);
    std::string error;
    if (!r->Start(&error)) return nullptr;
    return r;
}

DVR_Entry Entry_For(uint16_t port, const std::string& password) {
    return DVR_Entry{"Rec " + std::to_string(port), "127.0.0.1", port, "ad", password};
}

// Ticks every tile, as the wall's timer does, until `done` or `limit_ms`.
template <typename Done>
bool Tick_Until(std::vector<std::unique_ptr<Wall_Tile>>& tiles, int limit_ms, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        for (auto& t : tiles) t->Tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The strip of the tile's live picture; false when it hands out none.
bool Tile_Strip(Wall_Tile& tile, sim::Strip& strip) {
    const uint8_t* pixels = tile.Live_Pixels();
    if (pixels == nullptr) return false;
    const DRAW_IMAGE_STRUCT_H& d = tile.engine().draw_image;
    const int x = d.frame_w > d.pic_w ? int(d.frame_w - d.pic_w) / 2 : 0;
    const int y = d.frame_h > d.pic_h ? int(d.frame_h - d.pic_h) / 2 : 0;
    return sim::Read_Strip_At(pixels, kVideoFrameStride, x, y, int(d.pic_w), int(d.pic_h), &strip);
}

bool All_Live(std::vector<std::unique_ptr<Wall_Tile>>& tiles) {
    for (auto& t : tiles) {
        sim::Strip s;
        if (t->state() != Wall_Tile::State::Live || !Tile_Strip(*t, s)) return false;
    }
    return true;
}

}  // namespace

class Wall_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fourTilesPlayAndOneLostRecorderComesBack() {
        SystemTimeSource time;
        std::vector<std::unique_ptr<sim::Recorder>> recorders;
        std::vector<std::unique_ptr<Wall_Tile>> tiles;
        for (int i = 0; i < 4; ++i) {
            recorders.push_back(Start_Recorder(0, "pw9"));
            QVERIFY(recorders.back() != nullptr);
            tiles.push_back(
                std::make_unique<Wall_Tile>(time, Entry_For(recorders.back()->Port(), "pw9")));
            QVERIFY(tiles.back()->Start());
        }
        QVERIFY2(Tick_Until(tiles, kLiveTimeoutMs, [&] { return All_Live(tiles); }),
                 tiles[0]->State_Text().c_str());
        // Each picture is its own recorder's, of now.
        for (auto& t : tiles) {
            sim::Strip s;
            QVERIFY(Tile_Strip(*t, s));
            const int64_t now = Get_Now_Time_Stamp(time);
            QVERIFY2(std::llabs(int64_t{s.stamp} - now) <= 3, t->State_Text().c_str());
            QCOMPARE(t->State_Text(), t->Picture_Time());
            QVERIFY(!t->Picture_Time().empty());
        }

        // Recorder 2 goes away: its tile says so and shows nothing as live.
        const uint16_t port = recorders[1]->Port();
        recorders[1]->Stop();
        recorders[1].reset();
        QVERIFY(Tick_Until(tiles, kLiveTimeoutMs,
                           [&] { return tiles[1]->state() == Wall_Tile::State::Lost; }));
        QVERIFY(tiles[1]->Live_Pixels() == nullptr);
        QVERIFY2(tiles[1]->State_Text().rfind("Disconnect ! ", 0) == 0,
                 tiles[1]->State_Text().c_str());
        QVERIFY2(tiles[1]->State_Text().find("Trying again in ") != std::string::npos,
                 tiles[1]->State_Text().c_str());
        // The others play on: their strips move.
        sim::Strip before;
        QVERIFY(Tile_Strip(*tiles[0], before));
        QVERIFY(Tick_Until(tiles, 3000, [&] {
            sim::Strip now;
            return Tile_Strip(*tiles[0], now) && !(now == before);
        }));
        QCOMPARE(tiles[2]->state(), Wall_Tile::State::Live);

        // It comes back on the same port: the tile is live again.
        recorders[1] = Start_Recorder(port, "pw9");
        QVERIFY(recorders[1] != nullptr);
        QVERIFY2(Tick_Until(tiles, 40000, [&] { return All_Live(tiles); }),
                 tiles[1]->State_Text().c_str());
    }

    void aRefusedLoginIsNotTriedAgain() {
        SystemTimeSource time;
        auto recorder = Start_Recorder(0, "pw9");
        QVERIFY(recorder != nullptr);
        std::vector<std::unique_ptr<Wall_Tile>> tiles;
        tiles.push_back(std::make_unique<Wall_Tile>(time, Entry_For(recorder->Port(), "Zq81x")));
        QVERIFY(tiles[0]->Start());
        QVERIFY2(Tick_Until(tiles, kLiveTimeoutMs,
                            [&] { return tiles[0]->state() == Wall_Tile::State::Refused; }),
                 tiles[0]->State_Text().c_str());
        QVERIFY(tiles[0]->Live_Pixels() == nullptr);
        QVERIFY2(tiles[0]->State_Text().find("user id and password") != std::string::npos,
                 tiles[0]->State_Text().c_str());
        QVERIFY(!tiles[0]->backoff().Waiting());
    }

    void theWallFileKeepsRecordersAndLayout() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(kWallFileName).toStdString();
        Wall_Setup setup;
        QCOMPARE(Read_Wall_File(path, setup), Wall_File_Read::Missing);
        setup.layout = 9;
        for (int i = 0; i < 3; ++i)
            setup.keys.push_back("ad@10.0.0." + std::to_string(i) + ":9600/Shop " +
                                 std::to_string(i));
        std::string error;
        QVERIFY2(Write_Wall_File(path, setup, error), error.c_str());
        Wall_Setup read;
        QCOMPARE(Read_Wall_File(path, read), Wall_File_Read::Loaded);
        QVERIFY(read == setup);
        // Only the file itself is left: the new one was renamed over it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

        // Not a wall file, or a line it does not know: not taken, and empty.
        for (const char* text : {"", "layout 4\n", "vistrel-wall 1\nlayout 4\nsomething\n"}) {
            std::ofstream(path, std::ios::trunc) << text;
            QCOMPARE(Read_Wall_File(path, read), Wall_File_Read::Unreadable);
            QVERIFY(read == Wall_Setup{});
        }
        // More than 16 recorders and a layout it does not have: cut and dropped.
        std::ofstream out(path, std::ios::trunc);
        out << "vistrel-wall 1\nlayout 5\n";
        for (int i = 0; i < 20; ++i) out << "recorder k" << i << "\n";
        out.close();
        QCOMPARE(Read_Wall_File(path, read), Wall_File_Read::Loaded);
        QCOMPARE(read.layout, 0);
        QCOMPARE(int(read.keys.size()), kWallMaxTiles);
    }

    // The window: four live tiles painted side by side, the keys, opening a
    // recorder, a lost one said in words, and the wall reopened as it was.
    void theWallWindowShowsItsRecordersAndReopensAsLeft() {
        SystemTimeSource time;
        QTemporaryDir dir;
        const std::string file = dir.filePath(kWallFileName).toStdString();
        std::vector<std::unique_ptr<sim::Recorder>> recorders;
        DVR_SETUP_ALL_STRUCT_H list;
        Empty_Dvr_List(list);
        std::vector<DVR_Entry> entries;
        for (int i = 0; i < 5; ++i) {
            recorders.push_back(Start_Recorder(0, "pw9"));
            QVERIFY(recorders.back() != nullptr);
            entries.push_back(Entry_For(recorders.back()->Port(), "pw9"));
            Put_Dvr_Entry(list, i, entries.back());
        }
        Set_Dvr_Count_Word(list, 5 + 2);
        std::vector<DVR_Entry> opened;
        auto wall = std::make_unique<Wall_Window>(time, file,
                                                  [&](const DVR_Entry& e) { opened.push_back(e); });
        // Four of the five, in an order of the user's own.
        wall->Show_Recorders({entries[3], entries[0], entries[4], entries[1]}, 0);
        wall->resize(800, 600);
        wall->show();
        QCOMPARE(wall->Tiles_Shown(), 4);
        auto all_live = [&] {
            for (size_t i = 0; i < wall->tile_count(); ++i)
                if (wall->tile(i).state() != Wall_Tile::State::Live) return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(all_live(), kLiveTimeoutMs);
        QTest::qWait(300);
        const QImage shot = wall->grab().toImage();
        if (const char* out = std::getenv("WALL_TEST_SHOT")) shot.save(out);
        // Each quarter holds a picture: many colours, not the empty tile's grey.
        for (int q = 0; q < 4; ++q) {
            const QRect cell((q % 2) * 400, (q / 2) * 300, 400, 300);
            const QColor mid = shot.pixelColor(cell.center());
            QVERIFY2(mid != QColor(40, 40, 40), qPrintable(QString::number(q)));
        }

        // Arrows move the selection in the grid; Enter opens that recorder.
        QCOMPARE(wall->selected(), 0);
        QTest::keyClick(wall.get(), Qt::Key_Right);
        QTest::keyClick(wall.get(), Qt::Key_Down);
        QCOMPARE(wall->selected(), 3);
        QTest::keyClick(wall.get(), Qt::Key_Down);  // no row below: stays
        QCOMPARE(wall->selected(), 3);
        QTest::keyClick(wall.get(), Qt::Key_Return);
        QCOMPARE(int(opened.size()), 1);
        QVERIFY(opened[0] == entries[1]);
        QTest::mouseDClick(wall.get(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(int(opened.size()), 2);
        QVERIFY(opened[1] == entries[3]);

        // A camera key acts on the selected tile only: camera 3 alone there.
        QTest::keyClick(wall.get(), Qt::Key_Down);
        QCOMPARE(wall->selected(), 2);
        QTest::keyClick(wall.get(), Qt::Key_3);
        auto strip_of = [&](size_t i, sim::Strip& s) { return Tile_Strip(wall->tile(i), s); };
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                sim::Strip s;
                return strip_of(2, s) && s.split_mode == 0 && s.camera == 2;
            }(),
            kLiveTimeoutMs);
        sim::Strip other;
        QVERIFY(strip_of(0, other));
        QCOMPARE(int(other.split_mode), 1);  // still the four-way page

        // The recorder of tile 2 goes: its tile says so and shows no picture.
        recorders[0]->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(wall->tile(1).state() == Wall_Tile::State::Lost, kLiveTimeoutMs);
        QTest::qWait(100);
        const QImage lost = wall->grab().toImage();
        // The middle of its picture area is the empty tile's grey (no stale picture).
        QCOMPARE(lost.pixelColor(600, 80), QColor(40, 40, 40));
        QCOMPARE(wall->tile(0).state(), Wall_Tile::State::Live);

        // Layout 9 is kept with the recorders; a new wall opens as this was left.
        wall->Set_Layout(9);
        wall->close();
        wall.reset();
        auto again = std::make_unique<Wall_Window>(time, file, [](const DVR_Entry&) {});
        again->Open_From_List(list);
        QCOMPARE(again->Tiles_Shown(), 9);
        QCOMPARE(int(again->tile_count()), 4);
        QVERIFY(again->tile(0).recorder() == entries[3]);
        QVERIFY(again->tile(3).recorder() == entries[1]);
        // The file names no password.
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        QVERIFY(text.find("pw9") == std::string::npos);
    }

    void theLayoutHoldsTheRecorders() {
        struct Case {
            int layout, recorders, tiles, columns, rows;
        };
        for (const Case c : {Case{0, 1, 1, 1, 1}, Case{0, 2, 2, 2, 1}, Case{0, 3, 4, 2, 2},
                             Case{0, 5, 9, 3, 3}, Case{0, 10, 16, 4, 4}, Case{0, 40, 16, 4, 4},
                             Case{4, 1, 4, 2, 2}, Case{1, 9, 1, 1, 1}}) {
            const int tiles = Wall_Tiles(c.layout, c.recorders);
            QCOMPARE(tiles, c.tiles);
            int columns = 0, rows = 0;
            Wall_Grid(tiles, columns, rows);
            QCOMPARE(columns, c.columns);
            QCOMPARE(rows, c.rows);
        }
    }
};

QTEST_MAIN(Wall_Test)
#include "wall_test.moc"
