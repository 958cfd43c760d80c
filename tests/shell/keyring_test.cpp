// Passwords in a real Secret Service: a GNOME Keyring in a private D-Bus
// session (tests/shell/with_keyring.sh starts both).
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "core/bytes.h"
#include "shell/credential_store.h"
#include "shell_fixture.h"

using namespace vistrel;
using namespace vistrel::testing;

// Writes passwords through one Keychain_Credential_Store and reads them through another, so that a
// match must come from the keyring and not from an object's memory. The first slot uses the store
// alone; the others go through MyDocument and also look at the bytes of its Dvr.ini. All of them
// need a reachable session bus, which initTestCase checks first.
class Keyring_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Qt Test runs this slot before the others and skips them when it fails, so a missing bus
        // gives one clear hint instead of a row of keyring errors.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/shell/with_keyring.sh");
    }

    void theStoreKeepsReadsAndForgetsAPassword() {
        Keychain_Credential_Store store("Vistrel Client Software test");
        const std::string key = Credential_Key(Make_Entry("Shop", "10.0.0.7", 9600, "admin", ""));
        // An unknown key reads as an empty string; this also shows that no earlier run left a
        // password behind.
        QCOMPARE(Read_Now(store, key), std::string());
        // C3 A4 is one letter in UTF-8; with the space it checks that the bytes come back
        // unchanged.
        store.Write_Password(key, "p\xC3\xA4ss word");
        QVERIFY2(!store.Session_Only(), store.Failure().c_str());
        // A second store (as in the next run) reads it from the keyring.
        Keychain_Credential_Store next("Vistrel Client Software test");
        QCOMPARE(Read_Now(next, key), std::string("p\xC3\xA4ss word"));
        next.Remove_Password(key);
        Keychain_Credential_Store after("Vistrel Client Software test");
        QCOMPARE(Read_Now(after, key), std::string());
        // An empty answer alone could also mean that the keyring was not reached, so this rules
        // that out.
        QVERIFY(!after.Session_Only());
    }

    void aSavedPasswordIsInTheKeyringAndNotInTheFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        const DVR_Entry entry = Make_Entry("Yard", "10.0.0.9", 80, "guest", "Yard-Secret-77");
        {
            // The document and its store are gone when this block ends, and the file is read only
            // after that. Nothing here waits for saves, so the list has to be on disk by then.
            Keychain_Credential_Store store;
            Scripted_Prompts prompts;
            Recording_Owner owner;
            MyDocument doc(store, prompts);
            doc.init_list(&owner, file.toStdString());
            Fill_Details(doc, entry);
            doc.addBookmark();
            QVERIFY(!store.Session_Only());
            QCOMPARE(doc.session_only_reported, 0);
        }
        const QByteArray bytes = Read_All(file);
        QCOMPARE(bytes.size(), qsizetype(kDvrListBytes));
        for (const char* part : {"Yard-Secret-77", "Secret", "77"}) QVERIFY(!bytes.contains(part));
        Keychain_Credential_Store fresh;
        QCOMPARE(Read_Now(fresh, Credential_Key(entry)), std::string("Yard-Secret-77"));
        // The next run's list has the password back.
        Scripted_Prompts prompts;
        Recording_Owner owner;
        MyDocument doc(fresh, prompts);
        doc.init_list(&owner, file.toStdString());
        // The password is fetched after init_list returns, so the check is repeated while events
        // are processed; a plain QCOMPARE could run too early.
        QTRY_COMPARE(Get_Dvr_Entry(doc.Working(), 0).password, std::string("Yard-Secret-77"));
        QTRY_COMPARE(doc.pw_Field->text(), QString("Yard-Secret-77"));
        QVERIFY(!Dvr_Entries_Differ(doc.Working(), doc.Saved()));  // its arrival is no edit
    }

    void aClearPasswordOfAnOldFileMovesToTheKeyringAtTheNextSave() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        const DVR_Entry old = Make_Entry("Old", "10.0.0.10", 80, "admin", "Old-Clear-Pw");
        QVERIFY(Write_All(file, List_Image({old})));
        Keychain_Credential_Store store;
        Scripted_Prompts prompts;
        Recording_Owner owner;
        MyDocument doc(store, prompts);
        doc.init_list(&owner, file.toStdString());
        // No retry is needed here: the password comes from the file itself and is in the field as
        // soon as init_list returns.
        QCOMPARE(doc.pw_Field->text(), QString("Old-Clear-Pw"));
        doc.Save_DVR_List();
        doc.Wait_For_Saves();
        const QByteArray bytes = Read_All(file);
        QVERIFY(!bytes.contains("Old-Clear-Pw"));
        // Bytes 212 to 275 must all be zero, which also catches leftovers that the search for the
        // whole password would miss.
        QCOMPARE(bytes.mid(12 + 200, 64), QByteArray(64, '\0'));
        Keychain_Credential_Store fresh;
        QCOMPARE(Read_Now(fresh, Credential_Key(old)), std::string("Old-Clear-Pw"));
    }
};

QTEST_MAIN(Keyring_Test)
#include "keyring_test.moc"
