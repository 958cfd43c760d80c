/*
 * Turns the command line into the set of paths the client works with and hands three of them to
 * the engine. Parse_Shell_Options fills the options, Resolve_File_Locations combines them with the
 * platform's standard folders, and Set_Engine_File_Names passes the result on. Resolving creates
 * nothing on disk; Make_Config_Dir does that for the configuration folder. The searches for the
 * skin and the recorder program both try a list of candidates in order and differ for a build tree
 * and an installed program.
 */
#include "shell/file_locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/session_verbs.h"

namespace vistrel {

namespace {

constexpr const char kAppFolder[] = "Vistrel Client Software";

bool Exists(const QString& path) {
    return QFileInfo(path).isFile();
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

bool Parse_Shell_Options(const std::vector<std::string>& args, Shell_Options& options,
                         std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Points at the field the option fills; still null after the comparisons, it marks an
        // unknown option.
        std::string* value = nullptr;
        if (a == "--demo") {
            options.demo = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            options.help = true;
            continue;
        }
        if (a == "--config-dir") value = &options.config_dir;
        if (a == "--backup-dir") value = &options.backup_dir;
        if (a == "--skin") value = &options.skin;
        if (a == "--paint-log") value = &options.paint_log;
        if (a == "--connect") value = &options.connect;
        if (a == "--watermark-key") value = &options.watermark_key;
        if (value == nullptr) {
            // Qt's own options (-platform, -style ...) are taken by QApplication first.
            error = "unknown option: " + a;
            return false;
        }
        // An empty argument counts as missing. Any other is taken as it stands, even if it begins
        // with dashes, and a repeated option overwrites the earlier value. Options read before an
        // error stay set.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "option " + a + " needs a value";
            return false;
        }
        *value = args[++i];
    }
    return true;
}

namespace {

// True for a program run from its build tree (not installed).
bool In_Build_Tree(const QString& binary_dir) {
#ifdef VISTREL_BUILD_TREE
    const QString tree = QDir::cleanPath(QFileInfo(VISTREL_BUILD_TREE).absoluteFilePath());
    const QString bin = QDir::cleanPath(QFileInfo(binary_dir).absoluteFilePath());
    // The added slash keeps a sibling folder out: with the tree /src/build, /src/build/bin matches
    // but /src/build2 does not. Both paths are absolute and cleaned first, so that they compare as
    // text.
    return bin == tree || bin.startsWith(tree + "/");
#else
    (void)binary_dir;
    return false;
#endif
}

}  // namespace

std::string Find_Skin_File(const std::string& binary_dir) {
    const QDir bin(Q(binary_dir));
    QStringList candidates = {bin.filePath(kSkinFileName)};
    if (In_Build_Tree(bin.path())) {
#ifdef VISTREL_BUILD_SKIN_DIR
        candidates << QDir(VISTREL_BUILD_SKIN_DIR).filePath(kSkinFileName);
#endif
    } else {
        // Installed: the data folder beside the binary's prefix, wherever the
        // prefix was moved, then the one it was installed with.
        candidates << bin.filePath(QString("../share/vistrel-client/") + kSkinFileName);
#ifdef VISTREL_INSTALL_DATA_DIR
        candidates << QDir(VISTREL_INSTALL_DATA_DIR).filePath(kSkinFileName);
#endif
    }
    for (const QString& c : candidates) {
        // The first existing file wins, so the order of the list is the order of preference.
        // Cleaning removes the ".." that the share candidate brings in.
        if (Exists(c)) return QDir::cleanPath(QFileInfo(c).absoluteFilePath()).toStdString();
    }
    return {};
}

std::string Find_Recorder_Program(const std::string& binary_dir) {
    const QDir bin(Q(binary_dir));
    QStringList candidates = {bin.filePath(kRecorderProgramName)};
#ifdef VISTREL_BUILD_RECORDER
    if (In_Build_Tree(bin.path())) candidates << VISTREL_BUILD_RECORDER;
#endif
    for (const QString& c : candidates) {
        const QFileInfo file(c);
        // A file without execute permission is passed over and the search goes on.
        if (file.isFile() && file.isExecutable()) return file.absoluteFilePath().toStdString();
    }
    // Gives an empty string when PATH has none, which Demo_Recorder::Start reports as not found.
    return QStandardPaths::findExecutable(kRecorderProgramName).toStdString();
}

File_Locations Resolve_File_Locations(const Shell_Options& options, const std::string& binary_dir) {
    File_Locations l;
    if (!options.config_dir.empty()) {
        // A relative folder is resolved against the current directory now, so a later change of
        // directory does not move the files.
        l.config_dir = QDir(Q(options.config_dir)).absolutePath().toStdString();
    } else {
        const QString base =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        l.config_dir = QDir(base).filePath(QString(kAppFolder) + "/config").toStdString();
    }
    // Built from the folder settled above, so --config-dir moves the list as well.
    l.dvr_file = QDir(Q(l.config_dir)).filePath(kDvrListFileName).toStdString();
    if (!options.backup_dir.empty()) {
        l.backup_dir = QDir(Q(options.backup_dir)).absolutePath().toStdString();
    } else {
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The platform may name no documents folder; the backups then go under the home folder.
        if (docs.isEmpty()) docs = QDir::homePath();
        l.backup_dir = QDir(docs).filePath(QString(kAppFolder) + "/DVR_Backup").toStdString();
    }
    if (!options.skin.empty()) {
        // A skin named by the user is not checked for existence here, while a searched one is
        // empty when not found.
        l.skin_file = QFileInfo(Q(options.skin)).absoluteFilePath().toStdString();
    } else {
        l.skin_file = Find_Skin_File(binary_dir);
    }
    return l;
}

bool Make_Config_Dir(const File_Locations& locations, std::string& error) {
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (QDir().mkpath(Q(locations.config_dir))) return true;
    error = "cannot create the configuration folder " + locations.config_dir;
    return false;
}

bool Set_Engine_File_Names(Engine& e, const File_Locations& locations, std::string& error) {
    const Engine_Files files{locations.skin_file, locations.dvr_file, locations.backup_dir};
    const char* what = nullptr;
    std::string path;
    // Success returns from inside the switch; each refusal only picks the words and the path for
    // the shared message below. A new refusal result needs its own case, since the message is
    // built from a non-null name.
    switch (Set_Engine_Files(e, files)) {
        case Files_Result::Set:
            return true;
        case Files_Result::Skin_Too_Long:
            what = "skin file";
            path = files.skin_file;
            break;
        case Files_Result::Dvr_Too_Long:
            what = "DVR list";
            path = files.dvr_file;
            break;
        case Files_Result::Backup_Too_Long:
            what = "backup folder";
            path = files.backup_dir;
            break;
    }
    error = std::string("the ") + what + " path is longer than 255 bytes: " + path;
    return false;
}

}  // namespace vistrel
