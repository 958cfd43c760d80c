// Nothing a connection waits for holds the window: while the main connection
// or the second one waits for a recorder or a name server that does not
// answer, or the list file is synced to a slow disk, the window goes on
// handling its events (a timer, resizes, repaints) and says what it is doing;
// a main connection that never comes ends in a clear failure, and the
// attempts after it keep saying why. On Qt's offscreen platform with the real
// 30 ms service timer.
#include <poll.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/engine.h"
#include "net/held_resolver.h"
#include "net/inet_lan.h"
#include "net/qvrt_command_service.h"
#include "net/silent_listener.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/file_locations.h"
#include "shell_fixture.h"
#include "sim/recorder.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

constexpr int kPictureTimeoutMs = 15000;
// The longest the window may go without handling its events. A connect that
// held the main thread would make it 10 or 20 s.
constexpr qint64 kLongestPauseMs = 100;

// A client whose list holds `entry` alone, its window shown.
struct Client_Rig {
    explicit Client_Rig(const DVR_Entry& entry) {
        Write_All(dir.filePath("Dvr.ini"), List_Image({entry}));
        locations.config_dir = dir.path().toStdString();
        locations.dvr_file = dir.filePath("Dvr.ini").toStdString();
        locations.backup_dir = dir.filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        std::string error;
        started = delegate->applicationDidFinishLaunching(error);
        if (started) {
            w().show();
            started = QTest::qWaitForWindowExposed(&w());
        }
    }
    void Choose() {
        w().comboBox1->setCurrentIndex(0);
        Q_EMIT w().comboBox1->activated(0);
    }
    MainView& w() { return delegate->window(); }
    Engine& e() { return delegate->engine(); }
    QString Label() { return w().label_time->text(); }

    // Choosing a recorder writes the list file and syncs it: on a busy disk
    // that is a pause of its own, which is not what these tests look at.
    QTemporaryDir dir{QDir("/dev/shm").exists() ? "/dev/shm/vistrel-connect-wait-XXXXXX"
                                                : QDir::tempPath() + "/vistrel-XXXXXX"};
    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    bool started = false;
};

// Watches the window from its own event loop: a timer every 10 ms notes the
// longest pause between its turns, and every fifth turn resizes the window,
// so that resizes and the video view's repaints have to be handled as well.
class Responsiveness_Probe final : public QObject {
public:
    explicit Responsiveness_Probe(MainView& window) : window_(window) {
        window_.installEventFilter(this);
        width_ = window_.width();
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { Turn(); });
        clock_.start();
        timer_.start();
    }
    ~Responsiveness_Probe() override { window_.removeEventFilter(this); }

    qint64 longest_pause_ms = 0;
    int turns = 0;
    int resizes_asked = 0;
    int resizes_seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Resize) ++resizes_seen;
        return false;
    }

private:
    void Turn() {
        longest_pause_ms = std::max(longest_pause_ms, clock_.restart());
        if (++turns % 5 != 0) return;
        // Wider and back: never below the size the window opened with.
        ++resizes_asked;
        window_.resize(resizes_asked % 2 == 1 ? width_ + 16 : width_, window_.height());
    }

    MainView& window_;
    QTimer timer_;
    QElapsedTimer clock_;
    int width_ = 0;
};

// What the probe saw, as a failure message.
QByteArray Probe_Text(const Responsiveness_Probe& p) {
    return QString("longest pause %1 ms, %2 turns, %3 of %4 resizes handled")
        .arg(p.longest_pause_ms)
        .arg(p.turns)
        .arg(p.resizes_seen)
        .arg(p.resizes_asked)
        .toUtf8();
}

bool Was_Responsive(const Responsiveness_Probe& p) {
    return p.longest_pause_ms <= kLongestPauseMs && p.resizes_seen * 10 >= p.resizes_asked * 9;
}

// A gate in front of a recorder that lets the first connection through and
// answers no other: once the second connect has been dropped it takes the
// first and fills its accept queue again at once, so the client's second
// connection to the same port never gets an answer.
class First_Connection_Gate {
public:
    explicit First_Connection_Gate(uint16_t upstream)
        : listener_(Loopback_Listener(&port_)), thread_([this, upstream] { Run(upstream); }) {}
    ~First_Connection_Gate() {
        stop_ = true;
        thread_.join();
        if (filler_ >= 0) close(filler_);
        close(listener_);
    }
    First_Connection_Gate(const First_Connection_Gate&) = delete;
    First_Connection_Gate& operator=(const First_Connection_Gate&) = delete;
    uint16_t Port() const { return port_; }

private:
    void Run(uint16_t upstream) {
        pollfd p{listener_, POLLIN, 0};
        while (!stop_ && poll(&p, 1, 20) != 1) {
        }
        if (stop_) return;
        // The client starts its second connect right after the first; the
        // queue is full until then, and it tries again only after a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int client = accept(listener_, nullptr, nullptr);
        filler_ = Loopback_Connect(port_);
        const int recorder = Loopback_Connect(upstream);
        if (client >= 0 && recorder >= 0) Pump(client, recorder);
        if (client >= 0) close(client);
        if (recorder >= 0) close(recorder);
    }

    // Moves bytes both ways until either side closes.
    void Pump(int a, int b) {
        static uint8_t buf[65536];
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (p[i].revents == 0) continue;
                const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                if (n <= 0 || !Send_All(p[1 - i].fd, buf, size_t(n))) return;
            }
        }
    }
    static bool Send_All(int fd, const uint8_t* bytes, size_t n) {
        while (n > 0) {
            const ssize_t m = send(fd, bytes, n, MSG_NOSIGNAL);
            if (m <= 0) return false;
            bytes += m;
            n -= size_t(m);
        }
        return true;
    }

    uint16_t port_ = 0;
    int listener_ = -1;
    int filler_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

class Connect_Wait_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRecorderThatNeverAnswersLeavesTheWindowFreeThenFailsClearly() {
        Silent_Listener silent;
        Client_Rig rig(Make_Entry("Silent", "127.0.0.1", silent.port, "admin", "pw"));
        QVERIFY(rig.started);
        Responsiveness_Probe probe(rig.w());
        QTest::qWait(100);
        const int paints = rig.w().SplitView->paints;
        QElapsedTimer since_choice;
        since_choice.start();
        rig.Choose();
        const ILAN_PIVOT_STRUCT_H& record = rig.e().ilan_pivot[0];
        if (record.connect_pending == 0) QSKIP("this system answered the connect anyway");
        // Both connections wait for the recorder, and the window says so.
        QCOMPARE(rig.e().qvrt.connecting, 1u);
        QCOMPARE(rig.Label(), QString("Connecting ..."));
        QVERIFY(rig.w().Status().startsWith("Connecting to Silent"));
        // The second one is given up after its 10 s; the first still waits.
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().qvrt.connecting, 0u, 12000);
        QCOMPARE(record.connect_pending, 1u);
        QCOMPARE(rig.Label(), QString("Connecting ..."));
        // After 20 s the attempt fails, in words.
        const QString failed = QString::fromUtf8(ILAN_Fault_Text(kIlanFaultConnectFailed));
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().Status().contains(failed, Qt::CaseInsensitive), 12000);
        QVERIFY2(since_choice.elapsed() >= 19000, "it waited its 20 s");
        QVERIFY(rig.w().Status().startsWith("Silent ("));
        QCOMPARE(rig.Label(), QString("Disconnect !"));
        QVERIFY2(Was_Responsive(probe), Probe_Text(probe).constData());
        QVERIFY(probe.turns > 1500);
        QVERIFY(rig.w().SplitView->paints > paints + probe.resizes_asked / 2);
        // Tried again a second later; while that attempt waits its 20 s, the
        // window still says why the last one failed.
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().Status().startsWith("Connecting to Silent"), 3000);
        QCOMPARE(rig.w().Status(),
                 QString("Connecting to Silent (127.0.0.1:%1), attempt 2 ... last try: %2")
                     .arg(silent.port)
                     .arg(ILAN_Fault_Text(kIlanFaultConnectFailed)));
        QCOMPARE(rig.Label(), QString("Connecting ..."));
        QTest::qWait(1500);
        QVERIFY(rig.w().Status().endsWith(ILAN_Fault_Text(kIlanFaultConnectFailed)));
    }

    void aNameServerThatNeverAnswersLeavesTheWindowFreeThenFailsClearly() {
        Held_Resolver resolver(std::chrono::seconds(60));
        Client_Rig rig(Make_Entry("Named", "dvr.example", 9600, "admin", "pw"));
        QVERIFY(rig.started);
        rig.e().host_lookup = resolver.Fn();
        Responsiveness_Probe probe(rig.w());
        QTest::qWait(100);
        QElapsedTimer since_choice;
        since_choice.start();
        rig.Choose();
        QVERIFY2(since_choice.elapsed() < 100, "choosing waited for the name server");
        QVERIFY(resolver.Wait_Asked());
        QCOMPARE(resolver.Last_Name(), std::string("dvr.example"));
        const ILAN_PIVOT_STRUCT_H& record = rig.e().ilan_pivot[0];
        QCOMPARE(record.connect_pending, 1u);
        QCOMPARE(rig.e().qvrt.connecting, 1u);
        QCOMPARE(rig.Label(), QString("Connecting ..."));
        QCOMPARE(rig.w().Status(), QString("Connecting to Named (dvr.example:9600) ..."));
        // After the connect's 20 s the attempt fails, in words.
        const QString failed = Sentence_Of(kIlanFaultNameNoAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().Status().contains(failed), 22000);
        QVERIFY2(since_choice.elapsed() >= 19000, "it waited its 20 s");
        QVERIFY(rig.w().Status().startsWith("Named (dvr.example:9600): "));
        QCOMPARE(rig.Label(), QString("Disconnect !"));
        QVERIFY2(Was_Responsive(probe), Probe_Text(probe).constData());
        QVERIFY(probe.turns > 1500);
        // The attempt after it waits for the same lookup, saying why.
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().Status().startsWith("Connecting to Named"), 3000);
        QVERIFY(rig.w().Status().endsWith(QString(", attempt 2 ... last try: ") +
                                          ILAN_Fault_Text(kIlanFaultNameNoAnswer)));
        QCOMPARE(resolver.Calls(), 1);
    }

    void aNameIsLookedUpAsideAndADottedAddressConnectsAtOnce() {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({"admin", "pw-1"});
        sim::Recorder recorder(std::move(options));
        std::string error;
        QVERIFY2(recorder.Start(&error), error.c_str());
        for (const char* address : {"recorder.example", "127.0.0.1"}) {
            const bool named = std::strcmp(address, "127.0.0.1") != 0;
            Held_Resolver resolver(std::chrono::seconds(10));
            Client_Rig rig(Make_Entry("Shop", address, recorder.Port(), "admin", "pw-1"));
            QVERIFY(rig.started);
            rig.e().host_lookup = resolver.Fn();
            Responsiveness_Probe probe(rig.w());
            rig.Choose();
            const ILAN_PIVOT_STRUCT_H& record = rig.e().ilan_pivot[0];
            if (named) {
                // The name server takes a second and a half to answer.
                QVERIFY(resolver.Wait_Asked());
                QTest::qWait(1500);
                QCOMPARE(record.connect_pending, 1u);
                QCOMPARE(rig.Label(), QString("Connecting ..."));
                resolver.Answer(Host_Lookup_Outcome::Found, "127.0.0.1");
            } else {
                QCOMPARE(record.sub_state, 1u);  // connected before the choice returned
            }
            QTRY_VERIFY_WITH_TIMEOUT(rig.w().Live() && rig.w().video_refreshes > 0,
                                     kPictureTimeoutMs);
            QVERIFY(rig.w().Status().startsWith("Connected to Shop"));
            QCOMPARE(resolver.Calls(), named ? 1 : 0);
            QVERIFY2(Was_Responsive(probe), Probe_Text(probe).constData());
        }
    }

    void choosingARecorderSavesTheListWithoutWaitingForTheDisk() {
        Silent_Listener silent;
        Client_Rig rig(Make_Entry("Silent", "127.0.0.1", silent.port, "admin", ""));
        QVERIFY(rig.started);
        // A disk that takes 400 ms for every save.
        rig.delegate->doc().Use_File_Writer(
            [](const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image, std::string& e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                return Write_Dvr_File(path, image, e);
            });
        Responsiveness_Probe probe(rig.w());
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        rig.Choose();
        QVERIFY2(clock.elapsed() < 100, "choosing waited for the disk");
        QVERIFY(rig.w().Status().startsWith("Connecting to Silent"));
        QTest::qWait(1000);
        QVERIFY2(Was_Responsive(probe), Probe_Text(probe).constData());
        rig.delegate->doc().Wait_For_Saves();
        const QByteArray file = Read_All(rig.dir.filePath("Dvr.ini"));
        QCOMPARE(file.size(), qsizetype(kDvrListBytes));
        QCOMPARE(Dvr_Selected_Row(To_List(file)), 0);  // the choice is kept
        QCOMPARE(rig.delegate->doc().write_failures_reported, 0);
        // Choosing it again changes nothing in the list, and nothing is written.
        const int saves = rig.delegate->doc().Saves_Made();
        QVERIFY(saves >= 1);
        rig.w().Refresh_Btn->click();
        rig.delegate->doc().Wait_For_Saves();
        QCOMPARE(rig.delegate->doc().Saves_Made(), saves);
    }

    void aSecondConnectionWithoutAnswerHoldsNeitherTheWindowNorThePicture() {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({"admin", "pw-1"});
        sim::Recorder recorder(std::move(options));
        std::string error;
        QVERIFY2(recorder.Start(&error), error.c_str());
        First_Connection_Gate gate(recorder.Port());
        Client_Rig rig(Make_Entry("Gated", "127.0.0.1", gate.Port(), "admin", "pw-1"));
        QVERIFY(rig.started);
        Responsiveness_Probe probe(rig.w());
        QTest::qWait(100);
        rig.Choose();
        // Live pictures while the second connect is still under way.
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().Live() && rig.w().video_refreshes > 0, kPictureTimeoutMs);
        if (rig.e().qvrt.connected == 1) QSKIP("this system answered the second connect anyway");
        QCOMPARE(rig.e().qvrt.connecting, 1u);
        QVERIFY(rig.w().Status().startsWith("Connected to Gated"));
        // Given up after 10 s: the channel stays opened (state 1) without a
        // socket, and the pictures go on.
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().qvrt.connecting, 0u, 12000);
        QCOMPARE(rig.e().ilan_pivot[0].qvrt_socket, 0);
        QCOMPARE(rig.e().qvrt.qvrt_vss.state, kQvrtOpened);
        const int refreshes = rig.w().video_refreshes;
        QTRY_VERIFY_WITH_TIMEOUT(rig.w().video_refreshes > refreshes + 10, kPictureTimeoutMs);
        QVERIFY(rig.w().Status().startsWith("Connected to Gated"));
        QVERIFY2(Was_Responsive(probe), Probe_Text(probe).constData());
    }
};

QTEST_MAIN(Connect_Wait_Test)
#include "connect_wait_test.moc"
