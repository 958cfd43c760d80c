// The DVR list window and its file, on real files in a temporary folder.
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "core/bytes.h"
#include "shell/credential_store.h"
#include "shell/dvr_list_saver.h"
#include "shell/entry_checks.h"
#include "shell_fixture.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// One list window on its own folder, store and answers.
struct List_Fixture {
    // Declaration order matters: doc is built from store and prompts, so both come before it, and
    // on destruction doc goes first while the store, the prompts, the owner and the folder still
    // exist.
    QTemporaryDir dir;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    Recording_Owner owner;
    MyDocument doc{store, prompts};

    QString File() const { return dir.filePath("Dvr.ini"); }
    // The file is read here, so a test that wants content in it must write it before calling
    // Open(); with no file there, an empty list is created and written.
    void Open() { doc.init_list(&owner, File().toStdString()); }
    // The file once the saves made so far are on disk.
    QByteArray Bytes() {
        // Saves are made on a writer thread, so reading without this wait could return the file as
        // it was before the last save.
        doc.Wait_For_Saves();
        return Read_All(File());
    }
};

// The status label's first line: the last problem or confirmation.
QString First_Line(List_Fixture& f) {
    return f.doc.status_Label->text().section('\n', 0, 0);
}

// Goes the way a user does: the entry is put in the detail fields and addBookmark() takes it from
// there. An entry the list refuses is simply not added, so tests that expect a refusal check the
// count, the alerts or the status text afterwards.
void Add(List_Fixture& f, const DVR_Entry& entry) {
    Fill_Details(f.doc, entry);
    f.doc.addBookmark();
}

}  // namespace

class Dvr_List_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMissingFileIsCreatedEmpty() {
        List_Fixture f;
        f.Open();
        const QByteArray bytes = f.Bytes();
        QCOMPARE(bytes.size(), qsizetype(kDvrListBytes));
        // An empty list is all zeros but for three words: the first one, the count word at offset
        // 8, which is 2 for no entries, and the selected row at offset 50188, whose 0xFFFFFFFF
        // reads as -1, no row selected.
        QByteArray expected(kDvrListBytes, '\0');
        put_u32le(reinterpret_cast<uint8_t*>(expected.data()), 0x13F6B126);
        put_u32le(reinterpret_cast<uint8_t*>(expected.data()) + 8, 2);
        put_u32le(reinterpret_cast<uint8_t*>(expected.data()) + 50188, 0xFFFFFFFFu);
        QCOMPARE(bytes, expected);
        QCOMPARE(f.doc.tableView->rowCount(), 0);
        QCOMPARE(f.owner.items.size(), 0);
    }

    void aLocalDiskListDropsItsFirstEntryAndIsWrittenBackPlain() {
        List_Fixture f;
        const DVR_Entry pseudo =
            Make_Entry("HDD_Reader", "127.0.0.1", 0, "HDD_Reader", kLocalDiskMarker);
        const DVR_Entry a = Make_Entry("Shop", "10.0.0.7", 9600, "admin", "");
        const DVR_Entry b = Make_Entry("Yard", "yard.example", 80, "guest", "");
        QVERIFY(Write_All(f.File(), List_Image({pseudo, a, b}, kDvrMarkerLocalDisk)));
        // Opening alone does the conversion; no save is asked for. The three entries become two,
        // the first is dropped and the others move up one slot, and the list goes back to disk
        // under the plain marker with count word 2 + 2 = 4.
        f.Open();
        const DVR_SETUP_ALL_STRUCT_H on_disk = To_List(f.Bytes());
        QCOMPARE(Dvr_Marker(on_disk), kDvrMarkerPlain);
        QCOMPARE(Dvr_Count_Word(on_disk), 4);
        QVERIFY(Get_Dvr_Entry(on_disk, 0) == a);
        QVERIFY(Get_Dvr_Entry(on_disk, 1) == b);
        // Yard moved from slot 2 to slot 1, so slot 2 has to be cleared, or a stale copy of it
        // would stay in the file behind the last entry.
        QVERIFY(Get_Dvr_Entry(on_disk, 2) == DVR_Entry{});
        QCOMPARE(f.owner.items,
                 QStringList({"Shop (10.0.0.7 : 9600)", "Yard (yard.example : 80)"}));
        QCOMPARE(f.doc.tableView->rowCount(), 2);
        QCOMPARE(f.doc.tableView->columnCount(), 5);  // no password column
    }

    void aForeignOrShortFileReadsAsEmptyAndIsLeftAlone() {
        const QByteArray foreign = List_Image({Make_Entry("X", "1.2.3.4", 1, "u", "")}, 0x12345678);
        // Two ways of not being a list: an image with an unknown marker, and a file of the wrong
        // length. Both have to show as no entries, and opening them must not overwrite what may be
        // someone's data.
        const QByteArray cases[] = {foreign, QByteArray(1000, 'x')};
        for (const QByteArray& content : cases) {
            List_Fixture f;
            QVERIFY(Write_All(f.File(), content));
            f.Open();
            QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 0);
            QCOMPARE(f.Bytes(), content);  // rewritten only at the next save
        }
    }

    void theCountWordOfAForeignListNeverRunsPastTheTable() {
        List_Fixture f;
        QByteArray bytes = List_Image({Make_Entry("A", "1.1.1.1", 1, "u", "")});
        // Taken at its word, 100000 would mean 99998 entries, far past the 128 slots, and row 5000
        // lies outside the table too. The count is held to kDvrMaxEntries and the row reads as -1,
        // so no loop over the entries runs off the end.
        put_u32le(reinterpret_cast<uint8_t*>(bytes.data()) + 8, 100000);
        put_u32le(reinterpret_cast<uint8_t*>(bytes.data()) + 50188, 5000);
        QVERIFY(Write_All(f.File(), bytes));
        f.Open();
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), kDvrMaxEntries);
        QCOMPARE(Dvr_Selected_Row(f.doc.Working()), -1);
        QCOMPARE(f.doc.tableView->rowCount(), kDvrMaxEntries);
    }

    void aLocalDiskListWithTooSmallACountWordReadsAsEmpty() {
        // Dropping the local-disk entry takes one off the count word; the
        // smallest count word must not wrap (the sanitizer build traps it).
        const DVR_Entry pseudo =
            Make_Entry("HDD_Reader", "127.0.0.1", 0, "HDD_Reader", kLocalDiskMarker);
        // 0x80000000 is the smallest signed value, where taking one off overflows. The words 0, 1
        // and 2 would end below the 2 of an empty list and must be raised to it, while 3 is the
        // regular case: one entry, dropped, gives 3 - 1 = 2.
        for (const uint32_t count_word : {0x80000000u, 0u, 1u, 2u, 3u}) {
            List_Fixture f;
            QByteArray bytes = List_Image({pseudo}, kDvrMarkerLocalDisk);
            put_u32le(reinterpret_cast<uint8_t*>(bytes.data()) + 8, count_word);
            QVERIFY(Write_All(f.File(), bytes));
            f.Open();
            QCOMPARE(Dvr_Count_Word(f.doc.Working()), 2);
            QCOMPARE(f.doc.tableView->rowCount(), 0);
            QCOMPARE(Dvr_Marker(To_List(f.Bytes())), kDvrMarkerPlain);
        }
    }

    void addingSavesAndThe129thEntryIsRefused() {
        List_Fixture f;
        f.Open();
        for (int i = 0; i < kDvrMaxEntries; ++i) {
            Add(f, Make_Entry("R" + std::to_string(i), "10.0.0." + std::to_string(i), 80, "u", ""));
        }
        QVERIFY(f.prompts.asked.isEmpty());  // adding saves without asking
        // This is 130 for a full list. It is the word in the file, not the number of entries, that
        // goes past 128.
        QCOMPARE(Dvr_Count_Word(To_List(f.Bytes())), kDvrMaxEntries + 2);
        const QByteArray before = f.Bytes();
        // The details are valid in themselves, so the full table is the one reason for the
        // refusal. Neither the list in memory nor the file may change.
        Add(f, Make_Entry("one too many", "10.0.1.1", 80, "u", ""));
        QCOMPARE(f.prompts.alerts, QStringList({"DVR List/Add Count Max == 128/OK"}));
        QCOMPARE(f.Bytes(), before);
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), kDvrMaxEntries);
        // The main window's box follows every saved add at once.
        QCOMPARE(f.owner.items.size(), qsizetype(kDvrMaxEntries));
        f.doc.closeBookmark();
        QCOMPARE(f.owner.items.size(), qsizetype(kDvrMaxEntries));
        QCOMPARE(f.owner.items.first(), QString("R0 (10.0.0.0 : 80)"));
    }

    void textsAreCutTo63BytesAndThePortIsANumber() {
        List_Fixture f;
        f.Open();
        const std::string long_name(200, 'n');
        Fill_Details(f.doc, Make_Entry(long_name, "10.0.0.1", 0, "user", ""));
        f.doc.port_Field->setText(" 8080 ");
        f.doc.addBookmark();
        const DVR_Entry stored = Get_Dvr_Entry(To_List(f.Bytes()), 0);
        QCOMPARE(stored.name, long_name.substr(0, 63));
        QCOMPARE(stored.port, 8080u);
        // ... and says so.
        QVERIFY2(f.doc.status_Label->text().contains(
                     "The name is 200 bytes long: only its first 63 bytes are kept"),
                 qPrintable(f.doc.status_Label->text()));
        // A character of several bytes is not cut in two.
        std::string accented;
        for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";  // é, 2 bytes each
        QCOMPARE(Cut_Entry_Text(accented).size(), size_t(62));
    }

    void addressesAndMailAddressesAreChecked() {
        struct Case {
            const char* text;
            bool host;
        } const hosts[] = {
            {"10.0.0.1", true},      {"255.255.255.255", true}, {"dvr-1.example.org", true},
            {"localhost", true},     {"999.1.1.1", false},      {"256.0.0.1", false},
            {"10.1.2", false},       {"10.0.0.1.5", false},     {"-dvr.example", false},
            {"dvr..example", false}, {"dvr example", false},    {"", false},
            {"1.2.3.04x", true},  // a name whose last label is not all digits
        };
        for (const Case& c : hosts) QVERIFY2(Host_Text_Valid(c.text) == c.host, c.text);
        struct Mail {
            const char* text;
            bool valid;
        } const mails[] = {
            {"alarm@dvr.example", true}, {"a.b+c@10.0.0.1", true}, {"@dvr.example", false},
            {"alarm@", false},           {"a@b@c", false},         {"al arm@dvr.example", false},
            {"alarm@999.1.1.1", false},  {"alarm", false},
        };
        for (const Mail& m : mails) QVERIFY2(Email_Text_Valid(m.text) == m.valid, m.text);
    }

    // A refused entry says why, once: the next problem replaces it, and a
    // successful add says what was added instead.
    void problemsReplaceEachOtherAndAnAddIsConfirmed() {
        List_Fixture f;
        f.Open();
        Add(f, Make_Entry("Gate", "10.0.0.1", 80, "u", ""));
        QCOMPARE(First_Line(f), QString("Added \"Gate (10.0.0.1 : 80)\" and saved the list."));
        Add(f, Make_Entry("Gate", "10.0.0.2", 80, "u", ""));
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 1);  // a second "Gate" is refused
        QVERIFY2(First_Line(f).startsWith("The list already has a recorder named"),
                 qPrintable(f.doc.status_Label->text()));
        Add(f, Make_Entry("Yard", "999.1.1.1", 80, "u", ""));
        QCOMPARE(First_Line(f), QString("\"999.1.1.1\" is not a host name or IP address."));
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 1);
        Add(f, Make_Entry("Yard", "10.0.0.2", 80, "u", ""));
        QCOMPARE(First_Line(f), QString("Added \"Yard (10.0.0.2 : 80)\" and saved the list."));
        // Saving a row under its own name is no duplicate.
        f.doc.Select_Row_Quietly(0);
        Fill_Details(f.doc, Make_Entry("Gate", "10.0.0.9", 81, "u", ""));
        f.doc.changeSelectedBookmark();
        QCOMPARE(First_Line(f), QString("Saved \"Gate (10.0.0.9 : 81)\"."));
        // Below it only the lasting notice of the session's passwords.
        QCOMPARE(f.doc.status_Label->text().count('\n'), f.doc.session_only_reported);
        // A double click on a row asks the main window for that recorder.
        f.doc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.doc));
        const QPoint at =
            f.doc.tableView->visualRect(f.doc.tableView->model()->index(1, 1)).center();
        QTest::mouseClick(f.doc.tableView->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.doc.tableView->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.owner.rows_connected, std::vector<int>({1}));
    }

    void answeringNoRestoresTheListAsLastSaved() {
        List_Fixture f;
        f.Open();
        Add(f, Make_Entry("First", "10.0.0.1", 80, "u", "p1"));
        Add(f, Make_Entry("Second", "10.0.0.2", 81, "v", "p2"));
        // A copy taken before the edit, to compare with later; Working() is what the edit changes,
        // while Saved() stays at what was last saved.
        const DVR_SETUP_ALL_STRUCT_H saved = f.doc.Saved();
        const QByteArray file_before = f.Bytes();
        f.doc.Select_Row_Quietly(0);
        Fill_Details(f.doc, Make_Entry("Renamed", "10.9.9.9", 99, "w", "p3"));
        f.doc.editBookmark();  // stores without asking
        QVERIFY(Dvr_Entries_Differ(f.doc.Working(), saved));
        // The answer has to be scripted before the action that asks. Selecting row 1 finds that
        // the working list differs from the saved one, asks, and on NO puts the saved list back,
        // so the file is never touched.
        f.prompts.answers = {false};
        f.doc.tableView->selectRow(1);  // the selection handler asks
        QCOMPARE(f.prompts.asked, QStringList({"Save/Do you want to save changes\nto DVR List?"}));
        QVERIFY(!Dvr_Entries_Differ(f.doc.Working(), saved));
        QCOMPARE(f.Bytes(), file_before);
        QCOMPARE(f.doc.tableView->item(0, 1)->text(), QString("First"));
    }

    void removingAsksFirstAndKeepsTheRestInOrder() {
        List_Fixture f;
        f.Open();
        for (const char* n : {"A", "B", "C"}) Add(f, Make_Entry(n, "10.0.0.1", 80, "u", ""));
        f.doc.Select_Row_Quietly(1);
        f.prompts.answers = {false};
        f.doc.removeSelectedBookmarks();
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 3);
        f.prompts.answers = {true};
        f.doc.removeSelectedBookmarks();
        // The question names the recorder.
        const QString question =
            "Delete/Do you want to Delete\n\"B (10.0.0.1 : 80)\"\nfrom the DVR List?";
        QCOMPARE(f.prompts.asked, QStringList({question, question}));
        const DVR_SETUP_ALL_STRUCT_H on_disk = To_List(f.Bytes());
        QCOMPARE(Dvr_Count_Word(on_disk), 4);
        QCOMPARE(Get_Dvr_Entry(on_disk, 0).name, std::string("A"));
        QCOMPARE(Get_Dvr_Entry(on_disk, 1).name, std::string("C"));
        QVERIFY(Get_Dvr_Entry(on_disk, 2) == DVR_Entry{});
        QCOMPARE(f.doc.nameField->text(), QString("A"));  // the row before is shown
        // With nothing selected the remove alert appears and nothing is asked.
        f.doc.Select_Row_Quietly(-1);
        f.doc.removeSelectedBookmarks();
        QCOMPARE(f.prompts.alerts, QStringList({"DVR List/Delete Cell Err/YES,NO"}));
        QCOMPARE(f.prompts.asked.size(), 2);
    }

    void removingTheConnectedEntryAsksTheWindowToSwitchWhenTheListCloses() {
        List_Fixture f;
        f.Open();
        const DVR_Entry a = Make_Entry("A", "10.0.0.1", 80, "u", "pa");
        const DVR_Entry b = Make_Entry("B", "10.0.0.2", 80, "u", "pb");
        Add(f, a);
        Add(f, b);
        // The owner says which entry it is connected to, password included, and the list compares
        // the removed entry with that.
        f.owner.linked = b;
        f.doc.Select_Row_Quietly(1);
        // No answer is scripted here; the prompts then agree, and the removal goes ahead.
        f.doc.removeSelectedBookmarks();
        // Removing the connected entry only leaves a note in Link_Del_Flag. The window is asked to
        // switch when the list closes, once, and the flag then goes back to 0; so the user can go
        // on editing without the connection changing underneath.
        QCOMPARE(f.doc.Link_Del_Flag, 2);
        QCOMPARE(f.owner.connects_to_first, 0);
        f.doc.closeBookmark();
        QCOMPARE(f.owner.connects_to_first, 1);
        QCOMPARE(f.doc.Link_Del_Flag, 0);
        QCOMPARE(f.owner.selected, 0);
        QCOMPARE(f.owner.items, QStringList({"A (10.0.0.1 : 80)"}));
    }

    void theComboBoxSelectsTheConnectedEntry() {
        List_Fixture f;
        f.Open();
        Add(f, Make_Entry("A", "10.0.0.1", 80, "u", "pa"));
        Add(f, Make_Entry("B", "10.0.0.2", 80, "u", "pb"));
        f.owner.linked = Make_Entry("B", "10.0.0.2", 80, "u", "pb");
        f.doc.Exit_Set_Cells();
        QCOMPARE(f.owner.selected, 1);
        f.owner.linked.password = "other";  // all five fields must agree
        f.doc.Exit_Set_Cells();
        // No entry matches any longer, so the box falls back to row 0. Nothing was removed,
        // though, and a mere mismatch must not make the window connect elsewhere.
        QCOMPARE(f.owner.selected, 0);
        QCOMPARE(f.owner.connects_to_first, 0);
    }

    void aDroppedUrlShowsAnUntitledRowUntilTheNextRebuild() {
        List_Fixture f;
        f.Open();
        for (const char* n : {"A", "B"}) Add(f, Make_Entry(n, "10.0.0.1", 80, "u", ""));
        const DVR_SETUP_ALL_STRUCT_H before = f.doc.Working();
        f.doc.show();
        // Drag and drop events keep a pointer to the mime data and do not own it, so it has to
        // outlive both events sent below.
        QMimeData mime;
        mime.setUrls({QUrl("http://10.0.0.9/")});
        QWidget* viewport = f.doc.tableView->viewport();
        // The drop point comes from the real geometry of row 1, and one pixel below its top edge
        // is near enough to the border to count as between the rows instead of on one. That is why
        // the new row appears at index 1.
        const QRect second = f.doc.tableView->visualRect(f.doc.tableView->model()->index(1, 0));
        const QPointF between(second.center().x(), second.top() + 1);  // between rows 0 and 1
        QDragEnterEvent enter(between.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(between, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(f.doc.tableView->rowCount(), 3);
        QCOMPARE(f.doc.tableView->item(1, 1)->text(), QString("Untitled Device"));
        QCOMPARE(f.doc.Selected_Table_Row(), 1);
        QCOMPARE(f.doc.nameField->text(), QString("Untitled Device"));
        QCOMPARE(f.doc.port_Field->text(), QString("80"));
        // The new row exists in the table and the detail fields only. The working list does not
        // have it, so Re_Paint_Cells(), which rebuilds the table from that list, makes it
        // disappear.
        QVERIFY(!Dvr_Entries_Differ(f.doc.Working(), before));
        f.doc.Re_Paint_Cells();
        QCOMPARE(f.doc.tableView->rowCount(), 2);
        // Anything else dragged in is refused.
        QMimeData text;
        text.setText("not a url");
        QDragEnterEvent refused(between.toPoint(), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());
        // A drop is sent even though the drag was refused, since the drop handler has to check the
        // data by itself.
        QDropEvent other(between, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &other);
        QCOMPARE(f.doc.tableView->rowCount(), 2);
        f.doc.hide();
    }

    void passwordsGoToTheStoreAndTheFileHoldsZeros() {
        List_Fixture f;
        f.Open();
        const DVR_Entry a = Make_Entry("Shop", "10.0.0.7", 9600, "admin", "s3cret-pass");
        Add(f, a);
        // No wait is needed before looking in the store: it is updated within the call that saves,
        // and only the file is written later on the writer thread.
        QCOMPARE(f.store.passwords.at(Credential_Key(a)), std::string("s3cret-pass"));
        const QByteArray bytes = f.Bytes();
        QVERIFY(!bytes.contains("s3cret"));
        QVERIFY(Get_Dvr_Entry(To_List(bytes), 0).password.empty());
        // Read back, the entry has its password again, from the store.
        MyDocument again(f.store, f.prompts);
        Recording_Owner owner;
        again.init_list(&owner, f.File().toStdString());
        QCOMPARE(Get_Dvr_Entry(again.Working(), 0).password, std::string("s3cret-pass"));
        QCOMPARE(again.pw_Field->echoMode(), QLineEdit::Password);
        QCOMPARE(again.pw_Field->text(), QString("s3cret-pass"));
        // A renamed entry keeps its password under its new identity only.
        again.Select_Row_Quietly(0);
        again.nameField->setText("Shop 2");
        again.changeSelectedBookmark();
        DVR_Entry renamed = a;
        renamed.name = "Shop 2";
        // The key is made from the entry's fields, so a new name means a new key. One password
        // left in the store shows that the old key was removed and not just joined by a second
        // one.
        QCOMPARE(f.store.passwords.size(), size_t(1));
        QCOMPARE(f.store.passwords.at(Credential_Key(renamed)), std::string("s3cret-pass"));
        // Removing the entry takes its password out of the store.
        again.Select_Row_Quietly(0);
        again.removeSelectedBookmarks();
        QVERIFY(f.store.passwords.empty());
    }

    void aClearPasswordInAnOldFileIsUsedAndMovedAtTheNextSave() {
        List_Fixture f;
        const DVR_Entry old = Make_Entry("Old", "10.0.0.8", 80, "admin", "clear-pw");
        QVERIFY(Write_All(f.File(), List_Image({old})));
        f.Open();
        QCOMPARE(Get_Dvr_Entry(f.doc.Working(), 0).password, std::string("clear-pw"));
        QVERIFY(f.Bytes().contains("clear-pw"));  // nothing saved yet
        // The entries are as they were read, yet this save must not be skipped as unchanged: the
        // file still holds the password, so its bytes differ from what would be written now.
        f.doc.Save_DVR_List();
        QVERIFY(!f.Bytes().contains("clear-pw"));
        QCOMPARE(f.store.passwords.at(Credential_Key(old)), std::string("clear-pw"));
    }

    void theLocalDiskEntryKeepsItsMarkerInTheFile() {
        List_Fixture f;
        const DVR_Entry pseudo =
            Make_Entry("HDD_Reader", "127.0.0.1", 0, "HDD_Reader", kLocalDiskMarker);
        // The list does not carry the local-disk marker here, so the entry is kept at opening. Its
        // password field holds kLocalDiskMarker, which is no password: it has to stay in the file
        // and must not be moved to the store.
        QVERIFY(Write_All(f.File(), List_Image({pseudo})));
        f.Open();
        f.doc.Save_DVR_List();
        QVERIFY(Get_Dvr_Entry(To_List(f.Bytes()), 0) == pseudo);
        QVERIFY(f.store.passwords.empty());
    }

    void anUnwritableListIsReportedOnceAndKeptInMemory() {
        List_Fixture f;
        const QString sub = f.dir.filePath("gone");
        QVERIFY(QDir().mkpath(sub));
        const std::string path = (sub + "/Dvr.ini").toStdString();
        f.doc.init_list(&f.owner, path);
        // The empty file made at opening must be on disk before the folder is removed; otherwise
        // that first write could fail too and be counted.
        f.doc.Wait_For_Saves();
        QCOMPARE(f.doc.write_failures_reported, 0);
        QVERIFY(QDir(sub).removeRecursively());  // the folder goes away under the list
        Add(f, Make_Entry("A", "10.0.0.1", 80, "u", ""));
        // Waiting after each add makes these two separate failed writes. Without it the second
        // save could replace the first while it waits, and one report would prove nothing about
        // repeated failures.
        f.doc.Wait_For_Saves();
        Add(f, Make_Entry("B", "10.0.0.2", 80, "u", ""));
        f.doc.Wait_For_Saves();
        QCOMPARE(f.doc.write_failures_reported, 1);
        QVERIFY(f.doc.status_Label->text().contains("cannot be saved"));
        // Showing the list again keeps what the file could not take.
        f.doc.show_list();
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 2);
        f.doc.hide();
        // Once the folder is back, saving works and a later failure is reported anew.
        QVERIFY(QDir().mkpath(sub));
        f.doc.Save_DVR_List();
        f.doc.Wait_For_Saves();
        // The word 4 stands for two entries: both adds that failed reach the disk with this one
        // save.
        QCOMPARE(Dvr_Count_Word(To_List(Read_All(QString::fromStdString(path)))), 4);
    }

    void aSaveNeverLeavesATornFile() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("Dvr.ini").toStdString();
        DVR_SETUP_ALL_STRUCT_H list;
        Empty_Dvr_List(list);
        Put_Dvr_Entry(list, 0, Make_Entry("A", "1.1.1.1", 1, "u", ""));
        Set_Dvr_Count_Word(list, 3);
        std::string error;
        QVERIFY(Write_Dvr_File(path, list, error));
        // A disk that fills up part way through: the old list stays whole,
        // the error says why and no partial file is left behind.
        struct rlimit old_limit;
        // The full disk is imitated with a limit of 10000 bytes per file, less than a list needs.
        // Going over it raises SIGXFSZ, which ends the process by default; with the signal ignored
        // the write returns an error instead. Only the soft limit is lowered, so it can be raised
        // again without privileges.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        struct rlimit small = old_limit;
        small.rlim_cur = 10000;
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The list that fails to be written is empty, with count word 2, so the 3 found below can
        // only come from the old file.
        Empty_Dvr_List(list);
        const bool wrote = Write_Dvr_File(path, list, error);
        // Put back before any check: a failing QVERIFY returns from the test at once, and the
        // limit holds for the whole process, so it would spoil the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        QVERIFY(!wrote);
        QVERIFY(!error.empty());
        QCOMPARE(Read_All(QString::fromStdString(path)).size(), qsizetype(kDvrListBytes));
        QCOMPARE(Dvr_Count_Word(To_List(Read_All(QString::fromStdString(path)))), 3);
        // One file in the folder means that nothing half written was left beside the list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void savesOnTheWriterThreadNeverRaceAndLeaveTheFileWholeWithTheNewest() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Dvr.ini");
        const std::string path = file.toStdString();
        auto list = [](int n) {
            DVR_SETUP_ALL_STRUCT_H l;
            Empty_Dvr_List(l);
            Put_Dvr_Entry(l, 0, Make_Entry("List " + std::to_string(n), "10.0.0.1", 80, "u", ""));
            Set_Dvr_Count_Word(l, 3);
            return l;
        };
        std::string error;
        QVERIFY(Write_Dvr_File(path, list(0), error));
        // A writer that notes how many saves are under way at once.
        std::atomic<int> in_flight{0};
        std::atomic<int> most_in_flight{0};
        auto writer = [&](const std::string& p, const DVR_SETUP_ALL_STRUCT_H& image,
                          std::string& e) {
            most_in_flight = std::max(most_in_flight.load(), ++in_flight);
            // The pause keeps each write open long enough for an overlapping one to show up in
            // in_flight, and lets saves pile up behind it so that some are replaced.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const bool ok = Write_Dvr_File(p, image, e);
            --in_flight;
            return ok;
        };
        std::atomic<int> finished{0};
        Dvr_List_Saver saver([&] { ++finished; }, writer);
        // Someone reading the file meanwhile always finds a whole list.
        std::atomic<bool> stop{false};
        // Plain integers will do: the reader thread alone changes them, and they are not looked at
        // until it has been joined.
        int reads = 0;
        int bad_reads = 0;
        std::thread reader([&] {
            while (!stop) {
                const QByteArray bytes = Read_All(file);
                ++reads;
                // A whole list has the full length and a first entry whose name starts with "List
                // "; rfind with position 0 tests just the start of the name.
                if (bytes.size() != qsizetype(kDvrListBytes) ||
                    Get_Dvr_Entry(To_List(bytes), 0).name.rfind("List ", 0) != 0)
                    ++bad_reads;
            }
        });
        for (int n = 1; n <= 200; ++n) {
            QVERIFY(saver.Save(path, list(n)));
            // A short pause after every 20th save gives the writer time to finish some in between.
            // With no pause the loop could be over after very few writes, and the reader would see
            // hardly any replacement of the file.
            if (n % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        // The order matters: the reader keeps going until the last save is on disk, and only then
        // is it stopped and joined.
        saver.Wait();
        stop = true;
        reader.join();
        QCOMPARE(bad_reads, 0);
        QVERIFY(reads > 0);
        QCOMPARE(most_in_flight.load(), 1);
        // Saves in between may be dropped, but the newest one must not be: the file ends as list
        // 200.
        QCOMPARE(Read_All(file), Image_Bytes(list(200)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Dvr.ini"}));
        // A save still waiting gives way to a newer one: fewer writes than saves.
        const int made = saver.Saves_Made();
        QVERIFY(made >= 1 && made < 200);
        const std::vector<Dvr_Save_Result> results = saver.Take_Results();
        QCOMPARE(int(results.size()), made);
        QVERIFY(std::all_of(results.begin(), results.end(), [](auto& r) { return r.written; }));
        // The finished callback may arrive after Wait() has returned, so its count is polled while
        // events are handled.
        QTRY_COMPARE(finished.load(), made);
    }

    void aSaveOfWhatTheFileHoldsIsNotMade() {
        List_Fixture f;
        const DVR_Entry a = Make_Entry("Shop", "10.0.0.7", 9600, "admin", "");
        QVERIFY(Write_All(f.File(), List_Image({a})));
        f.Open();
        f.doc.Save_DVR_List();
        f.doc.Wait_For_Saves();
        QCOMPARE(f.doc.Saves_Made(), 0);  // as it was read
        // The selected row is part of the file, so setting it is a change worth writing. The first
        // save after it writes, and the second finds nothing new.
        f.doc.Set_Selected_Row(0);
        f.doc.Save_DVR_List();
        f.doc.Save_DVR_List();
        // Bytes() waits for the writer, so it has to come before the count of saves is read.
        QCOMPARE(Dvr_Selected_Row(To_List(f.Bytes())), 0);
        QCOMPARE(f.doc.Saves_Made(), 1);
        // Written behind the list's back: the file is read again when the
        // list is shown, and a save then writes what differs from it.
        DVR_SETUP_ALL_STRUCT_H other = To_List(List_Image({a, a}));
        QVERIFY(Write_All(f.File(), Image_Bytes(other)));
        f.doc.show_list();
        f.doc.hide();
        // show_list() has read the new file, so this save finds the same content and writes
        // nothing. Had the list not been read again, the one old entry would overwrite the two.
        f.doc.Save_DVR_List();
        QCOMPARE(f.Bytes(), Image_Bytes(other));
        QCOMPARE(f.doc.Saves_Made(), 1);
        f.doc.Set_Selected_Row(1);
        f.doc.Save_DVR_List();
        QCOMPARE(Dvr_Selected_Row(To_List(f.Bytes())), 1);
        QCOMPARE(f.doc.Saves_Made(), 2);
    }

    void showingTheListBeforeASaveIsKnownToBeOnDiskKeepsTheEntries() {
        struct Case {
            const char* name;
            int delay_ms;  // how long the disk takes
            bool written;  // and whether the save then succeeds
        };
        // In the first case the file is still the old, empty one when the list is shown, because
        // the write takes 300 ms. In the second the write has already failed, but the document has
        // not been told yet. Reading the file would lose entry A in both.
        for (const Case c : {Case{"save under way", 300, true}, Case{"save failed", 0, false}}) {
            List_Fixture f;
            f.Open();
            // The empty list is first written with the regular writer, so a readable file without
            // entry A exists before the slow or failing writer takes over.
            f.doc.Wait_For_Saves();
            f.doc.Use_File_Writer([c](const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image,
                                      std::string& error) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
                if (c.written) return Write_Dvr_File(path, image, error);
                error = "disk full";
                return false;
            });
            Add(f, Make_Entry("A", "10.0.0.1", 80, "u", ""));
            // The failed save has ended, and its result waits for the event loop.
            if (!c.written) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            f.doc.show_list();
            QVERIFY2(Dvr_Entry_Count(f.doc.Working()) == 1, c.name);
            // The failure is already reported here, with no turn of the event loop in the test:
            // showing the list has to take in finished saves before deciding whether to read the
            // file.
            QCOMPARE(f.doc.write_failures_reported, c.written ? 0 : 1);
            f.doc.hide();
            QCOMPARE(Dvr_Entry_Count(To_List(f.Bytes())), c.written ? 1 : 0);
        }
    }

    // Qt Test runs the test below once for each row. The reason column is a piece of the text
    // expected in the status label, not the whole message.
    void detailsThatMakeNoUsableEntryAreRefusedWithAReason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port not a number") << "Shop"
                                           << "10.0.0.7"
                                           << "abc"
                                           << "port";
        // The whole text must be a number; a parser that stops at the first letter would accept
        // this as 8080.
        QTest::newRow("port with letters") << "Shop"
                                           << "10.0.0.7"
                                           << "8080abc"
                                           << "port";
        QTest::newRow("port zero") << "Shop"
                                   << "10.0.0.7"
                                   << "0"
                                   << "port";
        // The first number above the 16-bit range of ports, whose highest is 65535.
        QTest::newRow("port too large") << "Shop"
                                        << "10.0.0.7"
                                        << "65536"
                                        << "port";
        // The name is two blanks, which must count as no name at all.
        QTest::newRow("empty name") << "  "
                                    << "10.0.0.7"
                                    << "80"
                                    << "name";
        QTest::newRow("not a host") << "Shop"
                                    << "not a host!"
                                    << "80"
                                    << "not a host name";
        QTest::newRow("empty host") << "Shop"
                                    << ""
                                    << "80"
                                    << "not a host name";
        QTest::newRow("empty label") << "Shop"
                                     << "cam..example"
                                     << "80"
                                     << "not a host name";
    }

    void detailsThatMakeNoUsableEntryAreRefusedWithAReason() {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, reason);
        List_Fixture f;
        f.Open();
        // A valid entry with a hyphen, digits and dots in its host, which the host check must let
        // through. It also gives Change a row to work on.
        Add(f, Make_Entry("Good", "cam-1.example.net", 9000, "u", ""));
        const QByteArray before = f.Bytes();
        // Called again before each action, so that each one starts from the bad details whatever
        // the fields were left with.
        auto fill = [&] {
            f.doc.nameField->setText(name);
            f.doc.ip_Field->setText(host);
            f.doc.port_Field->setText(port);
        };
        fill();
        f.doc.addBookmark();
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 1);
        QCOMPARE(f.Bytes(), before);
        QVERIFY2(f.doc.status_Label->text().contains(reason),
                 qPrintable(f.doc.status_Label->text()));
        // Nor does Change store it, and Close keeps the window open to fix it.
        f.doc.show_list();
        fill();
        f.doc.changeSelectedBookmark();
        QCOMPARE(Get_Dvr_Entry(f.doc.Working(), 0).name, std::string("Good"));
        fill();
        f.doc.closeBookmark();
        QVERIFY(f.doc.isVisible());
        QCOMPARE(f.Bytes(), before);
    }

    void anEditLeftInTheFieldsIsNotLostWhenAnotherRowIsClicked() {
        List_Fixture f;
        f.Open();
        Add(f, Make_Entry("First", "10.0.0.1", 80, "u", ""));
        Add(f, Make_Entry("Second", "10.0.0.2", 81, "v", ""));
        f.doc.tableView->selectRow(0);
        // Typed into the field but not stored with editBookmark(), so the working list is still
        // unchanged. The question has to come from comparing the fields with the row being left.
        f.doc.nameField->setText("First renamed");
        f.prompts.answers = {true};
        f.doc.tableView->selectRow(1);
        QCOMPARE(f.prompts.asked, QStringList({"Save/Do you want to save changes\nto DVR List?"}));
        // The edit belongs to the row that was left, row 0, not to the one clicked. It is stored
        // and saved before the fields are filled from row 1.
        QCOMPARE(Get_Dvr_Entry(To_List(f.Bytes()), 0).name, std::string("First renamed"));
        QCOMPARE(f.doc.nameField->text(), QString("Second"));
        QCOMPARE(f.owner.items.first(), QString("First renamed (10.0.0.1 : 80)"));
        // Answering NO drops the edit and shows the clicked row.
        f.doc.nameField->setText("Second renamed");
        f.prompts.answers = {false};
        f.doc.tableView->selectRow(0);
        QCOMPARE(f.prompts.asked.size(), 2);
        QCOMPARE(Get_Dvr_Entry(f.doc.Working(), 1).name, std::string("Second"));
        QCOMPARE(f.doc.nameField->text(), QString("First renamed"));
        // No edit, no question.
        f.doc.tableView->selectRow(1);
        QCOMPARE(f.prompts.asked.size(), 2);
    }

    void aQuestionLeftOpenDoesNotHoldTheEventLoop() {
        List_Fixture f;
        f.Open();
        Add(f, Make_Entry("First", "10.0.0.1", 80, "u", ""));
        // With hold set the prompts keep the question open instead of answering it, and
        // removeSelectedBookmarks() returns meanwhile.
        f.prompts.hold = true;
        f.doc.tableView->selectRow(0);
        f.doc.removeSelectedBookmarks();
        QCOMPARE(f.prompts.open.size(), size_t{1});
        QVERIFY(f.doc.Question_Open());
        QCOMPARE(Dvr_Entry_Count(f.doc.Working()), 1);  // nothing happens before the answer
        // The answer carries on where the call left off: the entry is removed and the list saved
        // from here, and the question counts as closed afterwards.
        f.prompts.Answer_Open(true);
        QCOMPARE(Dvr_Entry_Count(To_List(f.Bytes())), 0);
        QVERIFY(!f.doc.Question_Open());
    }
};

QTEST_MAIN(Dvr_List_Test)
#include "dvr_list_test.moc"
