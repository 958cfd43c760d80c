// A keyring that answers late (its prompt left open, then cancelled): the
// list writes its file at once, the event loop never waits for the keyring,
// a store given up on keeps the run's passwords and says why, and a late
// answer after the store is gone harms nothing.
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "shell/credential_store.h"
#include "shell_fixture.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {
constexpr int kServiceDelayMs = 3000;  // what with_slow_keyring.sh is given
}

class Slow_Keyring_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/shell/with_slow_keyring.sh");
    }

    void addingWritesTheListAtOnceAndTheLoopGoesOnWhileTheKeyringWaits() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        auto store = std::make_unique<Keychain_Credential_Store>("Vistrel test", 1000);
        Scripted_Prompts prompts;
        Recording_Owner owner;
        auto doc = std::make_unique<MyDocument>(*store, prompts);
        doc->init_list(&owner, file.toStdString());
        const DVR_Entry entry = Make_Entry("Shop", "10.0.0.7", 9600, "admin", "Pw-Shop-1");
        Fill_Details(*doc, entry);
        QElapsedTimer clock;
        clock.start();
        doc->addBookmark();
        QVERIFY2(clock.elapsed() < 500, "adding waited for the keyring");
        doc->Wait_For_Saves();
        QCOMPARE(Dvr_Entry_Count(To_List(Read_All(file))), 1);
        QCOMPARE(owner.items.size(), 1);  // the main window's box has it at once
        QVERIFY(store->Jobs_Pending() > 0);

        // Timers go on while the keyring has not answered.
        int fired = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++fired; });
        tick.start(30);
        QTest::qWait(300);
        QVERIFY(fired >= 5);

        // Given up on: the run keeps the password and the window says why.
        QTRY_VERIFY_WITH_TIMEOUT(store->Session_Only(), 5000);
        QCOMPARE(doc->session_only_reported, 1);
        QVERIFY(doc->status_Label->text().contains("did not answer"));
        QVERIFY(!doc->status_Label->text().contains("No Secret Service"));
        QCOMPARE(Read_Now(*store, Credential_Key(entry)), std::string("Pw-Shop-1"));
        QVERIFY(!Read_All(file).contains("Pw-Shop"));

        // The late answers arrive after the list and the store are gone.
        doc.reset();
        store.reset();
        QTest::qWait(kServiceDelayMs + 1000);
    }

    void aCancelledPromptKeepsThePasswordForTheRun() {
        // Waiting longer than the keyring takes: its refusal is the answer.
        QTemporaryDir dir;
        Keychain_Credential_Store store("Vistrel test", 20000);
        Scripted_Prompts prompts;
        Recording_Owner owner;
        MyDocument doc(store, prompts);
        doc.init_list(&owner, dir.filePath("Dvr.ini").toStdString());
        Fill_Details(doc, Make_Entry("Yard", "10.0.0.9", 80, "guest", "Pw-Yard-2"));
        doc.addBookmark();
        QTRY_VERIFY_WITH_TIMEOUT(store.Session_Only(), 3 * kServiceDelayMs + 2000);
        QVERIFY(doc.status_Label->text().contains("kept for this run only"));
        QCOMPARE(Get_Dvr_Entry(doc.Working(), 0).password, std::string("Pw-Yard-2"));
        QTRY_COMPARE_WITH_TIMEOUT(store.Jobs_Pending(), 0, 3 * kServiceDelayMs + 2000);
    }
};

QTEST_MAIN(Slow_Keyring_Test)
#include "slow_keyring_test.moc"
