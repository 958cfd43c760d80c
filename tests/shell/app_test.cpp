// The desktop application against the simulated recorder over loopback TCP:
// the main window, its combo box and buttons, the list window and the skin
// view, on Qt's offscreen platform with the real 30 ms service timer.
#include <sys/resource.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include "core/bytes.h"
#include "engine/engine.h"
#include "engine/panel_verbs.h"
#include "media/mobile_service.h"
#include "movie/backup_download.h"
#include "net/inet_lan.h"
#include "panel_keys.h"
#include "services/inet_control.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/demo_recorder.h"
#include "shell/file_locations.h"
#include "shell_fixture.h"
#include "sim/recorder.h"
#include "sim/video/strip.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

constexpr int kPictureTimeoutMs = 15000;
constexpr char kSimUser[] = "admin";
constexpr char kSimPassword[] = "sim-pass-1";

std::unique_ptr<sim::Recorder> Start_Recorder() {
    sim::RecorderOptions options;
    options.port = 0;
    options.channels = 16;
    options.accounts.push_back({kSimUser, kSimPassword});
    auto recorder = std::make_unique<sim::Recorder>(std::move(options));
    std::string error;
    if (!recorder->Start(&error)) return nullptr;
    return recorder;
}

// A client on a temporary config folder, with the list's questions answered
// by the test and passwords kept in memory.
struct App {
    explicit App(const QString& config) {
        locations.config_dir = config.toStdString();
        locations.dvr_file = QDir(config).filePath("Dvr.ini").toStdString();
        locations.backup_dir = QDir(config).filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        std::string error;
        started = delegate->applicationDidFinishLaunching(error);
    }
    MainView& w() { return delegate->window(); }
    Engine& e() { return delegate->engine(); }
    MyDocument& doc() { return delegate->doc(); }
    void Choose(int index) {
        w().comboBox1->setCurrentIndex(index);
        Q_EMIT w().comboBox1->activated(index);
    }
    void Add_In_List_Window(const DVR_Entry& entry) {
        w().ShowList_Btn->click();
        Fill_Details(doc(), entry);
        doc().add_Button->click();
        doc().close_Button->click();
    }

    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    bool started = false;
};

DVR_Entry Sim_Entry(const sim::Recorder& r, const std::string& name) {
    return Make_Entry(name, "127.0.0.1", r.Port(), kSimUser, kSimPassword);
}

// True once the view holds a picture: some pixel of the frame is not the grey
// the view is cleared to.
bool Picture_Shown(MainView& w) {
    if (w.video_refreshes == 0) return false;
    const uint8_t* p = w.Shown_Pixels();
    for (size_t i = 0; i < kVideoFrameStride * kVideoFrameHeight; ++i) {
        if (p[i] != 0x80) return true;
    }
    return false;
}

bool All_Grey(MainView& w) {
    const uint8_t* p = w.Shown_Pixels();
    for (size_t i = 0; i < kVideoFrameStride * kVideoFrameHeight; ++i) {
        if (p[i] != 0x80) return false;
    }
    return true;
}

// A client whose list holds the simulated recorder alone, for the tests that
// drive the panel of a connected recorder.
struct Sim_App {
    std::unique_ptr<sim::Recorder> recorder = Start_Recorder();
    QTemporaryDir dir;
    std::unique_ptr<App> app;
};

// Starts the client of `s`, chooses the recorder and waits until the panel
// shows the keys of its 16 channels (the key under `key` answers). Without
// the shipped skin it stops after the start; any other failure fails the test.
void Connect_Panel(Sim_App& s, QPoint key) {
    QVERIFY(s.recorder);
    QVERIFY(Write_All(s.dir.filePath("Dvr.ini"), List_Image({Sim_Entry(*s.recorder, "Sim")})));
    s.app = std::make_unique<App>(s.dir.path());
    if (s.app->locations.skin_file.empty()) return;
    Engine& e = s.app->e();
    s.app->Choose(0);
    QTRY_COMPARE_WITH_TIMEOUT(e.max_channels, 16, kPictureTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Get_Cur(e, key.x(), key.y(), nullptr).element >= 0, kPictureTimeoutMs);
}

void Send_Mouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Clicks instance n of the panel key bound to these names at its place, once
// the panel offers it; false when it does not within the time a picture may
// take.
bool Click_Panel_Key(Sim_App& s, const char* input, const char* output, int n) {
    Engine& e = s.app->e();
    QElapsedTimer waited;
    waited.start();
    Key_Point p = Panel_Key_At(e, input, output, n);
    while (!p.found && waited.elapsed() < kPictureTimeoutMs) {
        QTest::qWait(30);
        p = Panel_Key_At(e, input, output, n);
    }
    if (!p.found) return false;
    const QPointF at(p.x + 0.5, p.y + 0.5);
    QWidget* view = s.app->w().ControlView;
    Send_Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send_Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return true;
}

// Files this process writes are limited to `bytes` while it lives: a write
// past the limit fails with EFBIG instead of raising SIGXFSZ.
class File_Size_Limit {
public:
    explicit File_Size_Limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~File_Size_Limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    File_Size_Limit(const File_Size_Limit&) = delete;
    File_Size_Limit& operator=(const File_Size_Limit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

// A tool's standard output and error together ("" if it could not start).
QString Run_Tool(const QString& program, const QStringList& args) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    if (!tool.waitForFinished(60000)) return "could not run " + program;
    return QString::fromUtf8(tool.readAll());
}

// The backup page with camera 2 from yesterday 10:00:00 for `seconds`,
// the folders the window would reveal collected in `revealed`.
void Prepare_Backup(Sim_App& s, std::vector<std::string>& revealed, uint32_t seconds) {
    Engine& e = s.app->e();
    s.app->w().reveal_folder = [&](const std::string& folder) { revealed.push_back(folder); };
    const uint32_t from = s.recorder->Now_Stamp() / 86400 * 86400 - 86400 + 10 * 3600;
    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
    INet_Use_Mode_Change(e, state, 2);  // the backup page
    state.backup_block.channel = 1;
    state.backup_block.start_time = from;
    state.backup_block.end_time = from + seconds;
}

}  // namespace

class App_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFreshConfigGetsAnEmptyListFile() {
        QTemporaryDir dir;
        const QString config = dir.filePath("new/Vistrel Client Software/config");
        App app(config);
        QVERIFY(app.started);
        app.doc().Wait_For_Saves();
        const QByteArray bytes = Read_All(QDir(config).filePath("Dvr.ini"));
        QCOMPARE(bytes.size(), qsizetype(kDvrListBytes));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.constData());
        QCOMPARE(get_u32le(b), 0x13F6B126u);
        QCOMPARE(get_u32le(b + 8), 2u);
        QCOMPARE(get_i32le(b + 50188), -1);
        QCOMPARE(app.w().comboBox1->count(), 0);
        QCOMPARE(app.doc().windowTitle(), QString("DVR List"));
        QVERIFY(app.delegate->timer()->isActive());
        QCOMPARE(app.delegate->timer()->interval(), kServiceTickMs);
        QTRY_VERIFY(app.delegate->ticks_run > 3);
    }

    void withNoRecorderChosenRefreshOnlyResetsThePanelAndTheTitle() {
        QTemporaryDir dir;
        App app(dir.path());
        app.e().yuv2_paint.Bef_Mov = {3, 3};
        app.w().Refresh_Btn->click();
        QCOMPARE(app.delegate->Connect_Flag, 0);
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
        QCOMPARE(app.w().windowTitle(), QString("Vistrel Client Software -- (:)"));
        QCOMPARE(app.e().yuv2_paint.Bef_Mov.element, -2);  // a full repaint is due
        QVERIFY(app.delegate->Link_Temp == DVR_Entry{});
        QCOMPARE(app.w().label_time->text(), QString());
    }

    void aRecorderAddedInTheListShowsLiveVideo() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        App app(dir.path());
        app.Add_In_List_Window(Sim_Entry(*recorder, "Sim"));
        QCOMPARE(app.w().comboBox1->count(), 1);
        QCOMPARE(app.w().comboBox1->itemText(0),
                 QString("Sim (127.0.0.1 : %1)").arg(recorder->Port()));
        app.Choose(0);
        QCOMPARE(app.delegate->Connect_Flag, 1);
        QCOMPARE(app.w().windowTitle(),
                 QString("Vistrel Client Software -- Sim(127.0.0.1:%1)").arg(recorder->Port()));
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
        QCOMPARE(app.e().ilan_pivot[0].connected, 1u);
        QCOMPARE(app.e().max_channels, 16);
        // The picture in the view is the simulated camera's: its strip reads.
        const DRAW_IMAGE_STRUCT_H& d = app.e().draw_image;
        sim::Strip strip;
        QVERIFY(sim::Read_Strip_At(app.w().Shown_Pixels(), kVideoFrameStride,
                                   static_cast<int>(d.frame_w - d.pic_w) / 2,
                                   static_cast<int>(d.frame_h - d.pic_h) / 2,
                                   static_cast<int>(d.pic_w), static_cast<int>(d.pic_h), &strip));
        QVERIFY(strip.camera < 16);
        QVERIFY(app.w().label_time->text().startsWith("20"));
        const uint64_t logins = recorder->Stats().logins;

        // The same row again does nothing.
        app.Choose(0);
        QTest::qWait(300);
        QCOMPARE(recorder->Stats().logins, logins);

        // Refresh says so and logs in again.
        app.w().Refresh_Btn->click();
        QCOMPARE(app.w().label_time->text(), QString("Connecting ..."));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->Stats().logins > logins, kPictureTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);

        // The recorder dropping the connection is shown, not hidden behind a live label.
        recorder->Drop_Connections();
        QTRY_COMPARE_WITH_TIMEOUT(app.w().label_time->text(), QString("Disconnect !"),
                                  kPictureTimeoutMs);
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
        app.w().Refresh_Btn->click();
        QCOMPARE(app.w().label_time->text(), QString("Connecting ..."));
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);

        // Full screen while connected is a view of its own; Esc closes it and
        // the window's view, never moved, goes on showing new pictures.
        app.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.w()));
        QWidget* home = app.w().SplitView->parentWidget();
        app.w().FullScreen_Btn->click();
        QVERIFY(app.w().In_Full_Screen());
        QVERIFY(app.w().Full_Screen_View() != app.w().SplitView);
        QTest::keyClick(app.w().Full_Screen_View(), Qt::Key_Escape);
        QTRY_VERIFY(!app.w().In_Full_Screen());
        QCOMPARE(app.w().SplitView->parentWidget(), home);
        QVERIFY(!app.w().SplitView->isWindow());
        QVERIFY(!app.w().SplitView->testAttribute(Qt::WA_NativeWindow));
        const int paints = app.w().SplitView->paints;
        QTRY_VERIFY_WITH_TIMEOUT(app.w().SplitView->paints > paints + 3, kPictureTimeoutMs);
        // Closing the full-screen window (F11 too) comes back as well.
        app.w().FullScreen_Btn->click();
        QVERIFY(app.w().In_Full_Screen());
        QVERIFY(app.w().Full_Screen_View()->close());
        QTRY_VERIFY(!app.w().In_Full_Screen());
        app.w().FullScreen_Btn->click();
        QTest::keyClick(app.w().Full_Screen_View(), Qt::Key_F11);
        QTRY_VERIFY(!app.w().In_Full_Screen());
        // Show mode switches between fitted and native frames and greys the view.
        // Its title names the size a press switches to.
        const int clears = app.w().video_clears;
        QCOMPARE(app.w().ShowMode_Btn->text(), QString("Native size"));
        app.w().ShowMode_Btn->click();
        QCOMPARE(app.e().draw_image.native, 1u);
        QCOMPARE(app.w().video_clears, clears + 1);
        QCOMPARE(app.w().ShowMode_Btn->text(), QString("Fit size"));
        // Native size shows the picture pixel for pixel, not fitted.
        QVERIFY(app.w().SplitView->Native());
        app.w().SplitView->resize(1400, 1000);
        QCOMPARE(app.w().SplitView->Picture_Rect().size(),
                 QSize(app.w().SplitView->Bitmap_Width(), app.w().SplitView->Bitmap_Height()));
        app.w().ShowMode_Btn->click();
        QVERIFY(!app.w().SplitView->Native());
        QVERIFY(app.w().SplitView->Picture_Rect().width() > app.w().SplitView->Bitmap_Width());
        QCOMPARE(app.e().draw_image.native, 0u);
        QCOMPARE(app.w().ShowMode_Btn->text(), QString("Native size"));

        // Close drops the login, and the picture gives way to the empty view.
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
        // The user's own Close is no alarm: "Closed", and how to connect again.
        app.w().Close_Btn->click();
        QCOMPARE(app.w().label_time->text(), QString("Closed"));
        QVERIFY2(app.w().Status().startsWith("Not connected: closed."),
                 qPrintable(app.w().Status()));
        QCOMPARE(app.e().ilan_pivot[0].login_state, 0u);
        QVERIFY(All_Grey(app.w()));
        QTest::qWait(500);  // pictures still cached are not shown
        QVERIFY(All_Grey(app.w()));
        QCOMPARE(app.w().label_time->text(), QString("Closed"));
        // Choosing the same recorder again connects again.
        app.w().comboBox1->setCurrentIndex(0);
        Q_EMIT app.w().comboBox1->activated(0);
        QCOMPARE(app.w().label_time->text(), QString("Connecting ..."));
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
    }

    void aRecorderThatGoesAwayIsShownAndTriedAgainUntilItIsBack() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        const uint16_t port = recorder->Port();
        QTemporaryDir dir;
        QVERIFY(Write_All(dir.filePath("Dvr.ini"), List_Image({Sim_Entry(*recorder, "Sim")})));
        App app(dir.path());
        app.Choose(0);
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
        QTRY_VERIFY(app.w().Status().startsWith("Connected to Sim"));
        recorder->Stop();
        QTRY_COMPARE_WITH_TIMEOUT(app.w().label_time->text(), QString("Disconnect !"),
                                  kPictureTimeoutMs);
        QVERIFY(All_Grey(app.w()));
        QVERIFY(app.w().Status().contains(Sentence_Of(kIlanFaultConnectionLost)));
        QTRY_VERIFY_WITH_TIMEOUT(app.w().Status().contains("Trying again in"), kPictureTimeoutMs);
        // Tried again by itself while the recorder is away: each attempt fails.
        QTRY_VERIFY_WITH_TIMEOUT(app.w().Status().contains(Sentence_Of(kIlanFaultConnectFailed)),
                                 kPictureTimeoutMs);
        // Back on the same port: the window connects by itself and shows video.
        sim::RecorderOptions options;
        options.port = port;
        options.channels = 16;
        options.accounts.push_back({kSimUser, kSimPassword});
        sim::Recorder again(std::move(options));
        std::string error;
        QVERIFY2(again.Start(&error), error.c_str());
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, 40000);
        const int refreshes = app.w().video_refreshes;
        const int steps = app.delegate->video_steps_run;
        QTRY_VERIFY_WITH_TIMEOUT(app.w().video_refreshes > refreshes, kPictureTimeoutMs);
        // The answers of the new connection are taken in between ticks too:
        // the watch follows the new socket.
        QTRY_VERIFY_WITH_TIMEOUT(app.delegate->video_steps_run > steps + 10, kPictureTimeoutMs);
        QVERIFY(app.w().Status().startsWith("Connected to Sim"));
        QVERIFY(app.w().label_time->text().startsWith("20"));
    }

    void switchingToARecorderThatFailsShowsWhyAndNoOldPicture_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<uint32_t>("fault");
        QTest::newRow("wrong password") << "wrong password" << kIlanFaultLoginRefused;
        QTest::newRow("no password") << "no password" << kIlanFaultLoginRefused;
        QTest::newRow("refused port") << "refused port" << kIlanFaultConnectFailed;
        QTest::newRow("silent host") << "silent host" << kIlanFaultLoginTimeout;
    }

    void switchingToARecorderThatFailsShowsWhyAndNoOldPicture() {
        QFETCH(QString, case_name);
        QFETCH(uint32_t, fault);
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        // A host that takes the connection and never answers; and a port with
        // nothing behind it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const uint16_t refused = closed.serverPort();
        closed.close();
        DVR_Entry bad = Sim_Entry(*recorder, "Bad");
        if (case_name == "wrong password") bad.password = "wrong";
        if (case_name == "no password") bad.password = "";
        if (case_name == "refused port") bad.port = refused;
        if (case_name == "silent host") bad.port = silent.serverPort();
        QTemporaryDir dir;
        QVERIFY(
            Write_All(dir.filePath("Dvr.ini"), List_Image({Sim_Entry(*recorder, "Good"), bad})));
        App app(dir.path());
        app.Choose(0);
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
        app.Choose(1);
        QVERIFY(All_Grey(app.w()));
        QVERIFY(!app.w().label_time->text().startsWith("20"));
        QTRY_VERIFY_WITH_TIMEOUT(app.w().Status().contains(Sentence_Of(fault)), 25000);
        QVERIFY(app.w().Status().startsWith("Bad ("));
        QCOMPARE(app.w().label_time->text(), QString("Disconnect !"));
        QVERIFY(All_Grey(app.w()));
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
    }

    void theDemoRecorderIsListedLastAndNeverSaved() {
        QTemporaryDir dir;
        QVERIFY(Write_All(dir.filePath("Dvr.ini"),
                          List_Image({Make_Entry("Shop", "10.0.0.7", 9600, "u", "")})));
        App app(dir.path());
        Demo_Recorder demo;
        std::string error;
        QVERIFY2(
            demo.Start(Find_Recorder_Program(QCoreApplication::applicationDirPath().toStdString()),
                       error),
            error.c_str());
        app.delegate->Add_Extra_Recorder(demo.Entry());
        QComboBox* box = app.w().comboBox1;
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(1), QString("Demo recorder"));
        app.Choose(1);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(Picture_Shown(app.w()), kPictureTimeoutMs);
        QCOMPARE(app.w().windowTitle(),
                 QString("Vistrel Client Software -- Demo recorder(127.0.0.1:%1)")
                     .arg(demo.Entry().port));
        // The list window rebuilds the box: the demo stays, chosen, and out of the file.
        app.w().ShowList_Btn->click();
        app.doc().close_Button->click();
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentIndex(), 1);
        app.doc().Wait_For_Saves();
        QCOMPARE(Dvr_Entry_Count(To_List(Read_All(dir.filePath("Dvr.ini")))), 1);
        QVERIFY(!Read_All(dir.filePath("Dvr.ini")).contains("Demo"));
        app.w().Refresh_Btn->click();
        QCOMPARE(app.w().label_time->text(), QString("Connecting ..."));
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        QCOMPARE(std::string(app.e().ilan_pivot[0].user_id), demo.Entry().user_id);
    }

    // The demo's recorder is a child process: it listens while the demo
    // lives and is gone with it; a recorder that cannot start is said in its
    // own words, a missing one by where it comes from.
    void theDemoRecorderGoesWithTheDemo() {
        quint16 port = 0;
        {
            Demo_Recorder demo;
            std::string error;
            QVERIFY2(demo.Start(Find_Recorder_Program(
                                    QCoreApplication::applicationDirPath().toStdString()),
                                error),
                     error.c_str());
            port = static_cast<quint16>(demo.Entry().port);
            QVERIFY(port != 0);
            QTcpSocket open;
            open.connectToHost("127.0.0.1", port);
            QVERIFY(open.waitForConnected(5000));
        }
        QTcpSocket gone;
        gone.connectToHost("127.0.0.1", port);
        QVERIFY(!gone.waitForConnected(2000));

        QTemporaryDir dir;
        const QString failing = dir.filePath("vistrel-recorder");
        QVERIFY(Write_All(failing,
                          "#!/bin/sh\necho 'vistrel-recorder: cannot listen here' >&2\n"
                          "exit 1\n"));
        QVERIFY(QFile::setPermissions(failing, QFile::ReadOwner | QFile::ExeOwner));
        const struct {
            std::string program;
            const char* said;
        } cases[] = {
            {failing.toStdString(), "vistrel-recorder: cannot listen here"},
            {"", "it comes with the vistrel-recorder package"},
        };
        for (const auto& c : cases) {
            Demo_Recorder demo;
            std::string error;
            QVERIFY(!demo.Start(c.program, error));
            QVERIFY2(error.find(c.said) != std::string::npos, error.c_str());
        }
    }

    void thePseudoEntryOpensNoConnection() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        const DVR_Entry pseudo =
            Make_Entry("HDD_Reader", "127.0.0.1", 0, "HDD_Reader", kLocalDiskMarker);
        QVERIFY(
            Write_All(dir.filePath("Dvr.ini"), List_Image({pseudo, Sim_Entry(*recorder, "Sim")})));
        App app(dir.path());
        QCOMPARE(app.w().comboBox1->count(), 2);
        app.Choose(0);
        QCOMPARE(app.delegate->Connect_Flag, 0);
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
        app.Choose(1);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        const uint64_t connections = recorder->Stats().connections;
        app.Choose(0);  // while connected: dropped, and nothing new is opened
        QCOMPARE(app.delegate->Connect_Flag, 1);
        QCOMPARE(app.e().ilan_pivot[0].login_state, 0u);
        QTest::qWait(300);
        QCOMPARE(recorder->Stats().connections, connections);
    }

    void removingTheConnectedRecorderSwitchesToTheFirstWhenTheListCloses_data() {
        QTest::addColumn<bool>("with_demo");
        QTest::newRow("list only") << false;
        // The demo's item follows the list's, so while the list rebuilds the
        // box its one entry is the last item for a moment.
        QTest::newRow("beside the demo") << true;
    }

    void removingTheConnectedRecorderSwitchesToTheFirstWhenTheListCloses() {
        QFETCH(bool, with_demo);
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        QVERIFY(Write_All(dir.filePath("Dvr.ini"), List_Image({Sim_Entry(*recorder, "First"),
                                                               Sim_Entry(*recorder, "Second")})));
        App app(dir.path());
        if (with_demo) app.delegate->Add_Extra_Recorder(Sim_Entry(*recorder, kDemoRecorderName));
        app.Choose(1);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        const uint64_t logins = recorder->Stats().logins;
        app.w().ShowList_Btn->click();
        app.doc().tableView->selectRow(1);
        app.prompts.answers = {true};
        app.doc().remove_Button->click();
        QCOMPARE(app.doc().Link_Del_Flag, 2);
        app.doc().close_Button->click();
        QCOMPARE(app.w().comboBox1->count(), with_demo ? 2 : 1);
        QCOMPARE(app.w().comboBox1->currentIndex(), 0);
        QCOMPARE(app.delegate->Link_Temp.name, std::string("First"));
        QVERIFY(app.w().windowTitle().contains("First("));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->Stats().logins > logins, kPictureTimeoutMs);
    }

    void removingTheOnlyRecorderWhileConnectedDisconnects() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        QVERIFY(Write_All(dir.filePath("Dvr.ini"), List_Image({Sim_Entry(*recorder, "Only")})));
        App app(dir.path());
        app.Choose(0);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        app.w().ShowList_Btn->click();
        app.prompts.answers = {true};
        app.doc().remove_Button->click();
        app.doc().close_Button->click();
        QCOMPARE(app.w().comboBox1->count(), 0);
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
        QCOMPARE(app.e().ilan_pivot[0].login_state, 0u);
        QCOMPARE(app.w().label_time->text(), QString("Disconnect !"));
        QVERIFY(app.delegate->Link_Temp == DVR_Entry{});
        QCOMPARE(app.doc().Link_Del_Flag, 0);
    }

    void closeBeforeAnyConnectionOpensNone() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        QByteArray list = List_Image({Sim_Entry(*recorder, "Sim")});
        put_u32le(reinterpret_cast<uint8_t*>(list.data()) + 50188, 0);  // row 0 chosen last time
        QVERIFY(Write_All(dir.filePath("Dvr.ini"), list));
        App app(dir.path());
        QCOMPARE(app.w().comboBox1->currentIndex(), 0);
        app.w().Close_Btn->click();
        QCOMPARE(app.delegate->Connect_Flag, 0);
        QCOMPARE(app.e().ilan_pivot[0].sub_state, 0u);
        QTest::qWait(200);
        QCOMPARE(recorder->Stats().connections, uint64_t{0});
        // Refresh does connect to the chosen row.
        app.w().Refresh_Btn->click();
        QCOMPARE(app.delegate->Connect_Flag, 1);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
    }

    void anOldFileWithAClearPasswordStillConnectsAndIsThenCleared() {
        auto recorder = Start_Recorder();
        QVERIFY(recorder);
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        QVERIFY(Write_All(file, List_Image({Sim_Entry(*recorder, "Old")})));
        App app(dir.path());
        app.Choose(0);
        QTRY_COMPARE_WITH_TIMEOUT(app.e().ilan_pivot[0].connected, 1u, kPictureTimeoutMs);
        app.doc().Wait_For_Saves();
        QVERIFY(!Read_All(file).contains(kSimPassword));
        QCOMPARE(Dvr_Selected_Row(To_List(Read_All(file))), 0);  // the choice is kept
        QCOMPARE(app.store.passwords.at(Credential_Key(Sim_Entry(*recorder, "Old"))),
                 std::string(kSimPassword));
    }

    void theTickGoesOnWhileAQuestionIsOpen() {
        QTemporaryDir dir;
        QVERIFY(Write_All(dir.filePath("Dvr.ini"),
                          List_Image({Make_Entry("A", "127.0.0.1", 1, "u", "")})));
        App app(dir.path());
        QTRY_VERIFY(app.delegate->ticks_run > 0);
        // An edit not yet saved makes the next change check ask.
        app.doc().Select_Row_Quietly(0);
        app.doc().nameField->setText("A2");
        app.doc().editBookmark();
        app.prompts.hold = true;
        app.w().Refresh_Btn->click();
        QCOMPARE(app.prompts.asked.size(), 1);
        QCOMPARE(app.prompts.open.size(), size_t{1});
        QCOMPARE(app.delegate->Connect_Flag, 0);  // waits for the answer
        const int before = app.delegate->ticks_run;
        QTRY_VERIFY(app.delegate->ticks_run > before + 5);
        app.prompts.Answer_Open(true);  // the edit is saved, then the connection opens
        QCOMPARE(app.delegate->Connect_Flag, 1);
        app.doc().Wait_For_Saves();
        QCOMPARE(Get_Dvr_Entry(To_List(Read_All(dir.filePath("Dvr.ini"))), 0).name,
                 std::string("A2"));
    }

    void theSkinViewDispatchesTruncatedCanvasPixels() {
        QTemporaryDir dir;
        App app(dir.path());
        QWidget* view = app.w().ControlView;
        QCOMPARE(view->size(), QSize(324, 640));
        const int32_t* down = app.e().yuv2_input.Mov_Down_Flag;
        struct Case {
            QPointF at;
            int32_t x, y;
        };
        for (const Case& c : {Case{{10.7, 20.2}, 10, 20}, Case{{0.0, 0.0}, 0, 0},
                              Case{{323.99, 639.5}, 323, 639}}) {
            Send_Mouse(view, QEvent::MouseButtonPress, c.at, Qt::LeftButton);
            QCOMPARE(app.e().mcc_Press, 1);
            QCOMPARE(down[kDownX], c.x);
            QCOMPARE(down[kDownY], c.y);
            Send_Mouse(view, QEvent::MouseButtonRelease, c.at, Qt::NoButton);
            QCOMPARE(app.e().mcc_Press, 0);
        }
    }

    void aPressWhileADayPickIsPendingDoesNothingAndTheReleaseEndsIt() {
        QTemporaryDir dir;
        App app(dir.path());
        QWidget* view = app.w().ControlView;
        Send_Mouse(view, QEvent::MouseButtonPress, {5.5, 6.5}, Qt::LeftButton);
        Send_Mouse(view, QEvent::MouseButtonRelease, {5.5, 6.5}, Qt::NoButton);
        app.e().yuv2_paint.Dont_Paint_UI_EN = 1;  // a pick is pending
        Send_Mouse(view, QEvent::MouseButtonPress, {100.2, 200.9}, Qt::LeftButton);
        QCOMPARE(app.e().mcc_Press, 1);
        QCOMPARE(app.e().yuv2_input.Mov_Down_Flag[kDownX], 5);  // the press was not taken
        Send_Mouse(view, QEvent::MouseButtonRelease, {100.2, 200.9}, Qt::NoButton);
        QCOMPARE(app.e().mcc_Press, 0);
        QCOMPARE(app.e().yuv2_paint.Dont_Paint_UI_EN, 0);
    }

    void aDragAcrossCellsOfOneGridKeyRepeatsThePressOnEachCell() {
        // Connected, the panel shows its tabs and the 16 camera keys.
        Sim_App s;
        Connect_Panel(s, {47, 70});
        if (QTest::currentTestFailed()) return;
        if (s.app->locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        App& app = *s.app;
        Engine& e = app.e();
        // Three cells of the camera key (one grid key) and a point on another key.
        const QPointF cells[] = {{29.5, 127.5}, {67.5, 127.5}, {104.5, 127.5}};
        const Mouse_MOV_Image_STRUCT_H first = Get_Cur(e, 29, 127, nullptr);
        QVERIFY(first.element >= 0);
        for (int i = 0; i < 3; ++i) {
            const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, int32_t(cells[i].x()), 127, nullptr);
            QCOMPARE(hit.element, first.element);
            QCOMPARE(hit.instance, first.instance + i);
        }
        const QPointF other_key(47.5, 70.5);  // the "Live" tab above the cameras
        QVERIFY(Get_Cur(e, 47, 70, nullptr).element != first.element);
        QVERIFY(Get_Cur(e, 47, 70, nullptr).element >= 0);

        QWidget* view = app.w().ControlView;
        e.UI_Main_Doing.UI_Key_Mode = 4;  // what a page sets for a pick that follows the pointer
        Send_Mouse(view, QEvent::MouseButtonPress, cells[0], Qt::LeftButton);
        QCOMPARE(e.yuv2_input.Mov_Down_Flag[kDownRepeat], 1);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 0);
        Send_Mouse(view, QEvent::MouseMove, cells[1], Qt::LeftButton);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 1);
        Send_Mouse(view, QEvent::MouseMove, cells[2], Qt::LeftButton);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 2);
        QCOMPARE(e.yuv2_input.Mov.element, first.element);
        // Onto another key the repetition stops, and it goes on on return.
        Send_Mouse(view, QEvent::MouseMove, other_key, Qt::LeftButton);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 2);
        Send_Mouse(view, QEvent::MouseMove, cells[0], Qt::LeftButton);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 0);
        Send_Mouse(view, QEvent::MouseButtonRelease, cells[0], Qt::NoButton);
        QCOMPARE(e.yuv2_input.Mov_Down_Flag[kDownRepeat], 0);
        // Without the button a move is hover only.
        Send_Mouse(view, QEvent::MouseMove, cells[2], Qt::NoButton);
        QCOMPARE(e.UI_Main_Doing.IE_CH, 0);
        QCOMPARE(e.yuv2_input.Mov.instance, first.instance + 2);
    }

    void aClickOnAPanelKeyChangesWhatTheRecorderStreams() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        if (s.app->locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        const QPointF nine(85.5, 393.5);  // the "Nine 1-9" layout key
        QWidget* view = s.app->w().ControlView;
        Send_Mouse(view, QEvent::MouseButtonPress, nine, Qt::LeftButton);
        Send_Mouse(view, QEvent::MouseButtonRelease, nine, Qt::NoButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.recorder->Live_Block().split_mode, 2u, kPictureTimeoutMs);
        QCOMPARE(s.recorder->Live_Block().split_first, 0u);
    }

    // The panel's confirmed backup key: the window names the file, makes the
    // backup folder, the download writes the movie and the folder is shown.
    void aConfirmedBackupWritesAMovieIntoTheBackupFolderAndShowsIt() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        if (s.app->locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        Engine& e = s.app->e();
        std::vector<std::string> revealed;
        Prepare_Backup(s, revealed, 8);
        const uint64_t pictures_before = e.inet_decoder.pictures_out[0];
        e.UI_Main_Doing.IE_ST2 = 1;  // running, as the start key leaves it
        e.isStartBackup = 1;
        QTRY_COMPARE_WITH_TIMEOUT(revealed.size(), size_t{1}, 60000);
        // Its key frames were shown on the way, one a second.
        QVERIFY2(e.inet_decoder.pictures_out[0] >= pictures_before + 6,
                 qPrintable(QString::number(e.inet_decoder.pictures_out[0] - pictures_before)));
        QCOMPARE(revealed.front(), s.app->locations.backup_dir);
        const QStringList movies = QDir(QString::fromStdString(s.app->locations.backup_dir))
                                       .entryList({"*.mov"}, QDir::Files);
        QCOMPARE(movies.size(), 1);
        QVERIFY2(movies.front().startsWith("ch02_"), qPrintable(movies.front()));
        QVERIFY(
            QFileInfo(
                QDir(QString::fromStdString(s.app->locations.backup_dir)).filePath(movies.front()))
                .size() > 100000);
        QCOMPARE(s.app->w().saveFilePathField->text(), movies.front());
        QCOMPARE(e.UI_Main_Doing.IE_ST2, 2);  // the key says the backup is done
        // The status line says where the movie went, and keeps saying it.
        QTest::qWait(100);
        QVERIFY2(s.app->w().Status().contains("Backup written: " + movies.front() + " in " +
                                              QString::fromStdString(s.app->locations.backup_dir)),
                 qPrintable(s.app->w().Status()));
    }

    // A backup whose folder cannot be made says so and does not leave the
    // panel locked behind a running key.
    void aBackupThatCannotStartFreesThePanel() {
        QTemporaryDir dir;
        App app(dir.path());
        app.w().backup_folder = "/proc/no-such-folder/backup";
        Engine& e = app.e();
        ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
        state.backup_block.start_time = 1000;
        state.backup_block.end_time = 1100;
        e.UI_Main_Doing.IE_ST2 = 1;  // as the start key leaves the panel
        e.yuv2_input.YUV2_Base_EN_Mod = 2;
        e.isStartBackup = 1;
        QTRY_COMPARE(e.isStartBackup, 0);
        QCOMPARE(e.UI_Main_Doing.IE_ST2, 0);
        QCOMPARE(e.yuv2_input.YUV2_Base_EN_Mod, 1);
        QVERIFY2(app.w().Status().startsWith("Backup not started: the folder "),
                 qPrintable(app.w().Status()));
        QCOMPARE(state.backup_block.backup_status, 0);
    }

    // Stop on the panel in the middle of a download: the file being written
    // gets its moov, mark and padding, a player reads it, the download ends
    // at the recorder and the folder is shown.
    void aStopOnThePanelMidDownloadLeavesACompleteMovie() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        if (s.app->locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        Engine& e = s.app->e();
        std::vector<std::string> revealed;
        s.app->w().reveal_folder = [&](const std::string& folder) { revealed.push_back(folder); };
        QVERIFY(Click_Panel_Key(s, "IE_Page#ADN", "IE_Page2#SD", 3));  // the backup page
        QTRY_COMPARE_WITH_TIMEOUT(e.icmd.icmd_pivot[0].use_mode, 2u, kPictureTimeoutMs);
        // Ten minutes of yesterday, as the calendar picks them.
        const uint32_t from = s.recorder->Now_Stamp() / 86400 * 86400 - 86400 + 10 * 3600;
        e.UI_Main_Doing.Mon_B_F_T = int32_t(from);
        e.UI_Main_Doing.Mon_B_T_T = int32_t(from + 600);
        QVERIFY(Click_Panel_Key(s, "1#CS", "IE_ST#SD", 1));  // Start backup
        QTRY_VERIFY_WITH_TIMEOUT(e.play_pivot.cur_time >= from + 5, kPictureTimeoutMs);
        // The status line follows the download: its percent and the time reached.
        QTRY_VERIFY2(s.app->w().Status().contains(QRegularExpression(
                         "Backup to .*ch01_.*\\.mov: [0-9]+ %, [0-9]{4}/[0-9]{2}/[0-9]{2} ")),
                     qPrintable(s.app->w().Status()));
        QVERIFY(Click_Panel_Key(s, "1#CS", "IE_ST#SD", 1));  // Stop
        QTRY_COMPARE_WITH_TIMEOUT(revealed.size(), size_t{1}, kPictureTimeoutMs);
        QCOMPARE(e.play_bu_pivot.state, int32_t(kBackupIdle));
        // The recorder was told: it sends no more.
        const uint64_t sent = s.recorder->Sessions().back().video_units_sent;
        QTest::qWait(1000);
        QCOMPARE(s.recorder->Sessions().back().video_units_sent, sent);

        const QDir folder(QString::fromStdString(s.app->locations.backup_dir));
        const QStringList movies = folder.entryList({"*.mov"}, QDir::Files);
        QCOMPARE(movies.size(), 1);
        const QString movie = folder.filePath(movies.front());
        QCOMPARE(QFileInfo(movie).size() % 512, 0);
        const QString video = Run_Tool(
            "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                        "stream=codec_name,width,height,duration", "-of", "csv=p=0", movie});
        const QStringList v = video.trimmed().split(',');
        QCOMPARE(v.size(), 4);
        QCOMPARE(v.mid(0, 3), (QStringList{"h264", "704", "576"}));
        const double seconds = v[3].toDouble();
        QVERIFY2(seconds >= 5 && seconds < 600, qPrintable(video));
        const QString errors =
            Run_Tool("ffmpeg", {"-nostdin", "-v", "error", "-i", movie, "-f", "null", "-"});
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // Writes that fail part way (files limited to 1 MiB, as a full disk
    // does): the window says which file and why, the download is not shown
    // as done, and the file is finished within the limit (its last pictures
    // give way to the moov), under its own name, and plays.
    void aBackupWhoseWritesFailSaysSoAndIsNotShownAsDone() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        if (s.app->locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        Engine& e = s.app->e();
        std::vector<std::string> revealed;
        Prepare_Backup(s, revealed, 60);
        {
            File_Size_Limit limit(1 << 20);
            e.UI_Main_Doing.IE_ST2 = 1;  // as the start key leaves the panel
            e.yuv2_input.YUV2_Base_EN_Mod = 2;
            e.isStartBackup = 1;
            QTRY_VERIFY_WITH_TIMEOUT(s.app->w().Status().contains("Backup failed: could not write"),
                                     60000);
        }
        const QString status = s.app->w().Status();
        QVERIFY2(status.startsWith("Connected to Sim"), qPrintable(status));
        QVERIFY2(status.contains(": File too large; the file was finished with the footage up to"),
                 qPrintable(status));
        const QDir folder(QString::fromStdString(s.app->locations.backup_dir));
        const QStringList movies = folder.entryList({"*.mov"}, QDir::Files);
        QCOMPARE(movies.size(), 1);
        QVERIFY2(!movies.front().endsWith(".partial.mov"), qPrintable(movies.front()));
        const QString movie = folder.filePath(movies.front());
        QVERIFY(QFileInfo(movie).size() <= (1 << 20));
        const QString errors =
            Run_Tool("ffmpeg", {"-nostdin", "-v", "error", "-i", movie, "-f", "null", "-"});
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QTest::qWait(300);
        QVERIFY(revealed.empty());
        QVERIFY(e.UI_Main_Doing.IE_percentage < 100);
        // The key offers a new backup, and the other keys work again.
        QCOMPARE(e.UI_Main_Doing.IE_ST2, 0);
        QCOMPARE(e.yuv2_input.YUV2_Base_EN_Mod, 1);
    }

    // The recorder drops the connection in the middle of a download: the
    // file written so far is finished at once, not after the silence time,
    // and the window says why the download ended.
    void aBackupWhoseConnectionIsLostEndsAtOnce() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        Engine& e = s.app->e();
        std::vector<std::string> revealed;
        Prepare_Backup(s, revealed, 600);
        const uint32_t from = e.icmd.icmd_pivot[0].backup_block.start_time;
        e.isStartBackup = 1;
        QTRY_VERIFY_WITH_TIMEOUT(e.play_pivot.cur_time >= from + 3, kPictureTimeoutMs);
        s.recorder->Drop_Connections();
        QElapsedTimer waited;
        waited.start();
        QTRY_COMPARE_WITH_TIMEOUT(e.play_bu_pivot.state, int32_t(kBackupIdle), 5000);
        QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
        QTRY_VERIFY2(s.app->w().Status().contains(
                         "Backup ended early, the connection to the recorder was lost: "),
                     qPrintable(s.app->w().Status()));
        const QDir folder(QString::fromStdString(s.app->locations.backup_dir));
        const QStringList movies = folder.entryList({"*.mov"}, QDir::Files);
        QCOMPARE(movies.size(), 1);
        QVERIFY2(!movies.front().contains(".partial"), qPrintable(movies.front()));
        const QString errors = Run_Tool(
            "ffmpeg",
            {"-nostdin", "-v", "error", "-i", folder.filePath(movies.front()), "-f", "null", "-"});
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // A backup folder that cannot be made: the window says so, and the
    // connection's own words in the status line do not hide it.
    void aBackupFolderThatCannotBeMadeIsSaidAndKept() {
        Sim_App s;
        Connect_Panel(s, {85, 393});
        if (QTest::currentTestFailed()) return;
        const QString file = s.dir.filePath("plain-file");
        QVERIFY(Write_All(file, "x"));
        s.app->w().backup_folder = QDir(file).filePath("backup").toStdString();
        Engine& e = s.app->e();
        ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
        INet_Use_Mode_Change(e, state, 2);
        state.backup_block.start_time = 700'000'000;
        state.backup_block.end_time = 700'000'060;
        e.isStartBackup = 1;
        QTRY_VERIFY(s.app->w().Status().contains("Backup not started: the folder"));
        QTest::qWait(300);  // ten ticks
        const QString status = s.app->w().Status();
        QVERIFY2(status.startsWith("Connected to Sim"), qPrintable(status));
        QVERIFY2(
            status.contains("Backup not started: the folder " + file + "/backup cannot be made"),
            qPrintable(status));
        QCOMPARE(state.backup_block.backup_status, 0u);
    }

    void aFinishedBackupRevealsTheBackupFolder() {
        QTemporaryDir dir;
        App app(dir.path());
        std::vector<std::string> revealed;
        app.w().reveal_folder = [&](const std::string& folder) { revealed.push_back(folder); };
        app.e().isFinishBackup = 1;
        QTRY_COMPARE(app.e().isFinishBackup, 0);  // the tick's full step ran it
        QCOMPARE(revealed, std::vector<std::string>{app.locations.backup_dir});
    }

    void theWindowOpensWithTheUsualPictureUnscaledBesideThePanel() {
        QTemporaryDir dir;
        // The longest item the box can get does not widen the window.
        const std::string longest(63, 'W');
        QVERIFY(Write_All(dir.filePath("Dvr.ini"),
                          List_Image({Make_Entry(longest, longest, 65535, "u", "")})));
        App app(dir.path());
        app.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.w()));
        QCOMPARE(app.w().comboBox1->count(), 1);
        QCOMPARE(app.w().size(), app.w().sizeHint());
        QVERIFY(app.w().width() <= 704 + kPanelWidth + 18);
        app.w().Refresh_Video_View(704, 576);
        QCOMPARE(app.w().SplitView->Picture_Rect().size(), QSize(704, 576));
        QCOMPARE(app.w().ControlView->size(), QSize(kPanelWidth, kPanelHeight));
        const QRect video = app.w().SplitView->geometry();
        const QRect panel(app.w().ControlView->mapTo(&app.w(), QPoint(0, 0)),
                          app.w().ControlView->size());
        QVERIFY(!video.intersects(panel));
        QCOMPARE(video.height(), panel.height());
        // The list window opens over the main window, its questions over it.
        app.w().ShowList_Btn->click();
        QCOMPARE(app.doc().parentWidget(), &app.w());
        QVERIFY(app.doc().isWindow());
        const QPoint off = app.doc().geometry().center() - app.w().geometry().center();
        QVERIFY2(off.manhattanLength() <= 4, "the list window is not centred over the main window");
        app.doc().close_Button->click();
        QVERIFY(app.doc().isHidden());
    }

    void thePanelIsRepaintedOnlyWhenItsPixelsChanged() {
        QTemporaryDir dir;
        App app(dir.path());
        QVERIFY(app.started);
        app.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.w()));
        struct Paint_Count : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } count;
        app.w().ControlView->installEventFilter(&count);
        QTest::qWait(400);  // the first paints of the panel are over
        // At rest: the tick's paint cadence goes on, the view is not repainted.
        const int at_rest = count.paints;
        const int ticks = app.delegate->ticks_run;
        QTest::qWait(600);
        QVERIFY(app.delegate->ticks_run >= ticks + 9);
        QCOMPARE(count.paints, at_rest);
        // The panel's pixels written again: shown by the next redraw.
        QVERIFY(Paint_Panel(app.e()));
        QTRY_VERIFY_WITH_TIMEOUT(count.paints > at_rest, 1000);
    }

    void theVideoViewKeepsThePicturesAspect() {
        QTemporaryDir dir;
        App app(dir.path());
        NSImage_Video* v = app.w().SplitView;
        v->resize(800, 400);
        app.w().Refresh_Video_View(704, 576);
        QCOMPARE(v->Bitmap_Width(), 704);
        const QRect r = v->Picture_Rect();
        QCOMPARE(r.height(), 400);
        QCOMPARE(r.width(), 488);  // 704 x 576 scaled to 400 rows
        QCOMPARE(r.left(), (800 - 488) / 2);
        // A frame larger than the buffer is clipped to it.
        app.w().Refresh_Video_View(1920, 1080);
        QCOMPARE(v->Bitmap_Width(), 960);
        QCOMPARE(v->Bitmap_Height(), 576);
        app.w().ImageView_Clear();
        QCOMPARE(app.e().draw_image.frame_w, 960u);
        QCOMPARE(app.w().Video_Pixels()[1234], uint8_t{0x80});
    }

    // The view paints the picture as it was when the tick said it was new:
    // the engine composes into an image the view does not show, so a picture
    // drawn but not yet announced never reaches the screen.
    void theVideoViewPaintsThePictureItWasLastGiven() {
        QTemporaryDir dir;
        App app(dir.path());
        NSImage_Video* v = app.w().SplitView;
        v->resize(704, 576);
        auto fill = [&app](uint8_t r, uint8_t g, uint8_t b) {
            uint32_t* pixels = app.w().Video_Pixels32();
            std::fill_n(pixels, size_t{kVideoFrameWidth} * kVideoFrameHeight,
                        0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b);
        };
        fill(200, 40, 10);
        app.w().Refresh_Video_View(704, 576);
        QCOMPARE(v->Picture().pixel(5, 5), qRgb(200, 40, 10));
        QCOMPARE(v->Picture().pixel(703, 575), qRgb(200, 40, 10));
        QCOMPARE(v->grab().toImage().pixel(352, 288), qRgb(200, 40, 10));
        fill(0, 0, 255);  // drawn but not yet announced
        v->repaint();
        QCOMPARE(v->grab().toImage().pixel(352, 288), qRgb(200, 40, 10));
        app.w().Refresh_Video_View(704, 576);
        QCOMPARE(v->grab().toImage().pixel(352, 288), qRgb(0, 0, 255));
        app.w().ImageView_Clear();
        QCOMPARE(v->grab().toImage().pixel(352, 288), qRgb(0x80, 0x80, 0x80));
    }
};

QTEST_MAIN(App_Test)
#include "app_test.moc"
