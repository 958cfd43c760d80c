// Where the client keeps its files, and the options that move them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "shell/file_locations.h"

using namespace vistrel;

// Checks how options, the environment and the folders on disk become the list, backup and skin
// paths, and how those paths then reach an Engine. Parse_Shell_Options fills a Shell_Options,
// Resolve_File_Locations turns it into a File_Locations, and Set_Engine_File_Names copies that
// into the engine or refuses it. The slots share no members, so each one prepares its own folders,
// options or engine.
class File_Locations_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDefaultsFollowTheDesktopsFolders() {
        QTemporaryDir home;
        // Has to be set before the resolve call, which reads the environment; the expected list
        // path below starts with this folder.
        qputenv("XDG_CONFIG_HOME", home.filePath("cfg").toUtf8());
        QTemporaryDir bin;
        const File_Locations l = Resolve_File_Locations({}, bin.path().toStdString());
        QCOMPARE(QString::fromStdString(l.dvr_file),
                 home.filePath("cfg/Vistrel Client Software/config/Dvr.ini"));
        // Only the end is compared, because this test does not fix the folder in front of it.
        QVERIFY(
            QString::fromStdString(l.backup_dir).endsWith("/Vistrel Client Software/DVR_Backup"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    void optionsMoveEachFile() {
        Shell_Options o;
        std::string error;
        // --demo stands alone and takes no value: the --watermark-key after it must still be read
        // as an option.
        QVERIFY(Parse_Shell_Options({"--config-dir", "/tmp/c", "--backup-dir", "/tmp/b", "--skin",
                                     "/tmp/s.YUV2", "--demo", "--watermark-key", "257,251,7"},
                                    o, error));
        QVERIFY(o.demo);
        QCOMPARE(o.watermark_key, std::string("257,251,7"));
        const File_Locations l = Resolve_File_Locations(o, "/nowhere");
        // --config-dir names a folder, so Dvr.ini is appended to it, while the backup folder and
        // the skin file are used exactly as given.
        QCOMPARE(l.dvr_file, std::string("/tmp/c/Dvr.ini"));
        QCOMPARE(l.backup_dir, std::string("/tmp/b"));
        QCOMPARE(l.skin_file, std::string("/tmp/s.YUV2"));
    }

    void badOptionsAreRefusedWithAReason() {
        // In order: an unknown option, an option without its value, an empty value, and a missing
        // value after a valid option, which shows that a good start does not save the rest.
        const std::vector<std::vector<std::string>> cases = {
            {"--bogus"}, {"--skin"}, {"--config-dir", ""}, {"--demo", "--backup-dir"}};
        for (const auto& args : cases) {
            Shell_Options o;
            std::string error;
            QVERIFY(!Parse_Shell_Options(args, o, error));
            QVERIFY(!error.empty());
        }
    }

    void theSkinBesideTheBinaryComesFirst() {
        QTemporaryDir bin;
        QFile skin(bin.filePath("IE_KeyForm.YUV2"));
        QVERIFY(skin.open(QIODevice::WriteOnly));
        skin.write("x");
        skin.close();
        QCOMPARE(QString::fromStdString(Find_Skin_File(bin.path().toStdString())),
                 QDir(bin.path()).filePath("IE_KeyForm.YUV2"));
    }

    void anInstalledClientFindsTheSkinInItsDataFolder() {
        QTemporaryDir prefix;
        // The skin lies in a sibling of bin, so the search has to go from prefix/bin up to prefix
        // and down into share/vistrel-client. The expected path contains no "..", so the result
        // must not either.
        QVERIFY(QDir().mkpath(prefix.filePath("bin")));
        QVERIFY(QDir().mkpath(prefix.filePath("share/vistrel-client")));
        QFile skin(prefix.filePath("share/vistrel-client/IE_KeyForm.YUV2"));
        QVERIFY(skin.open(QIODevice::WriteOnly));
        skin.write("x");
        skin.close();
        QCOMPARE(QString::fromStdString(Find_Skin_File(prefix.filePath("bin").toStdString())),
                 QFileInfo(skin).absoluteFilePath());
    }

    void aPathTooLongForTheEnginesFieldsIsRefused() {
        ManualTimeSource time;
        HeadlessWindow window;
        auto e = std::make_unique<Engine>(time, window);
        File_Locations l;
        l.skin_file = "/usr/share/vistrel-client/IE_KeyForm.YUV2";
        l.dvr_file = "/home/u/.config/Vistrel Client Software/config/Dvr.ini";
        l.backup_dir = "/home/u/Documents/Vistrel Client Software/DVR_Backup";
        std::string error;
        QVERIFY(Set_Engine_File_Names(*e, l, error));
        QCOMPARE(QString(e->DVR_FileName), QString::fromStdString(l.dvr_file));
        // One slash and 255 letters make 256 characters, or 257 bytes with the closing zero. The
        // other two paths are those accepted just above, so the refusal can only be due to this
        // one, and the error has to name it.
        l.backup_dir = "/" + std::string(255, 'b');
        QVERIFY(!Set_Engine_File_Names(*e, l, error));
        QVERIFY(error.find("backup") != std::string::npos);
    }
};

QTEST_MAIN(File_Locations_Test)
#include "file_locations_test.moc"
