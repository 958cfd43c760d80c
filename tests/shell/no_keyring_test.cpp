// Without any Secret Service the list keeps passwords for this run only and
// says so once, in the list window.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "shell/credential_store.h"
#include "shell_fixture.h"

using namespace vistrel;
using namespace vistrel::testing;

// Adds two entries with passwords to a MyDocument whose store finds no Secret Service, then
// follows both passwords through the store, the working list, the file and the window's notice.
// The test does not turn a service off itself, so it has to run where none answers.
class No_Keyring_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passwordsStayForTheRunAndTheWindowSaysSoOnce() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        Keychain_Credential_Store store;
        Scripted_Prompts prompts;
        Recording_Owner owner;
        MyDocument doc(store, prompts);
        doc.init_list(&owner, file.toStdString());
        const DVR_Entry a = Make_Entry("A", "10.0.0.1", 80, "u", "Pw-A-123");
        const DVR_Entry b = Make_Entry("B", "10.0.0.2", 80, "u", "Pw-B-456");
        Fill_Details(doc, a);
        doc.addBookmark();
        Fill_Details(doc, b);
        doc.addBookmark();
        // The store may notice the missing service only after addBookmark has returned, so this
        // waits before the notice is counted.
        QTRY_VERIFY(store.Session_Only());
        QCOMPARE(doc.session_only_reported, 1);
        QVERIFY(doc.status_Label->text().contains("this run only"));
        QCOMPARE(doc.status_Label->text().count("Secret Service"), 1);
        // Still in use for this run, never written to the file.
        QCOMPARE(Read_Now(store, Credential_Key(a)), std::string("Pw-A-123"));
        QCOMPARE(Get_Dvr_Entry(doc.Working(), 1).password, std::string("Pw-B-456"));
        doc.Wait_For_Saves();
        const QByteArray bytes = Read_All(file);
        QVERIFY(!bytes.contains("Pw-A") && !bytes.contains("Pw-B"));
        // Showing the list again must neither lose the passwords held in memory nor repeat the
        // notice.
        doc.show_list();
        QCOMPARE(Get_Dvr_Entry(doc.Working(), 0).password, std::string("Pw-A-123"));
        QCOMPARE(doc.session_only_reported, 1);
    }
};

QTEST_MAIN(No_Keyring_Test)
#include "no_keyring_test.moc"
