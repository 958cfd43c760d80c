#include "app/client_main.h"

#include <QApplication>
#include <QComboBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/client_help.h"
#include "engine/backup_verbs.h"
#include "engine/engine_face.h"
#include "help/version.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/demo_recorder.h"
#include "shell/file_locations.h"

namespace vistrel {

int Run_Client(int argc, char** argv, Strip_Reader strip_reader) {
    const std::string usage = vistrel::help::Help_Text(vistrel::Client_Help());
    // The usage and the version need no display: they are printed before Qt
    // looks for one.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(usage.c_str(), stdout);
            return 0;
        }
        if (std::string(argv[i]) == "--version") {
            std::printf("vistrel-client %s\n", vistrel::help::Version());
            return 0;
        }
    }
    QApplication app(argc, argv);  // takes Qt's own options (-platform ...) first
    QApplication::setApplicationName("Vistrel Client Software");
    QApplication::setDesktopFileName("vistrel-client");

    std::vector<std::string> args;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    vistrel::Shell_Options options;
    std::string error;
    if (!vistrel::Parse_Shell_Options(args, options, error)) {
        std::fprintf(stderr, "vistrel-client: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }

    vistrel::Watermark_Key key;
    if (!vistrel::Watermark_Key_Setting(options.watermark_key,
                                        std::getenv(vistrel::kWatermarkKeyVariable), key, error)) {
        std::fprintf(stderr, "vistrel-client: %s\n", error.c_str());
        return 2;
    }

    const vistrel::File_Locations locations = vistrel::Resolve_File_Locations(
        options, QCoreApplication::applicationDirPath().toStdString());
    if (locations.skin_file.empty()) {
        std::fprintf(stderr, "vistrel-client: no skin file %s found; use --skin FILE\n",
                     vistrel::kSkinFileName);
    }

    vistrel::Keychain_Credential_Store store;
    vistrel::Client_SoftwareAppDelegate delegate(locations, store);
    vistrel::Set_Backup_Mark_Key(delegate.engine(), key);
    if (!delegate.applicationDidFinishLaunching(error)) {
        std::fprintf(stderr, "vistrel-client: %s\n", error.c_str());
        return 1;
    }

    // Declared after the delegate, so it stops before the engine goes.
    vistrel::Demo_Recorder demo;
    if (options.demo) {
        const std::string program =
            vistrel::Find_Recorder_Program(QCoreApplication::applicationDirPath().toStdString());
        if (!demo.Start(program, error)) {
            std::fprintf(stderr, "vistrel-client: the demo recorder did not start: %s\n",
                         error.c_str());
            return 1;
        }
        delegate.Add_Extra_Recorder(demo.Entry());
    }
    vistrel::MainView& window = delegate.window();
    // The engine's diagnostic lines go to standard error: standard output
    // carries only the line a script waits for (the first picture).
    vistrel::Set_Diagnostic_Sink(
        delegate.engine(),
        [](void*, const char* line) { std::fprintf(stderr, "vistrel-client: %s\n", line); },
        nullptr);
    // One line on standard output when live video first shows, with where the
    // picture is on the screen (for scripts that take screenshots).
    // The frame is shown in that rectangle; the picture sits centred in the frame.
    vistrel::Engine& engine = delegate.engine();
    window.on_first_picture = [&window, &engine] {
        const QRect r = window.SplitView->Picture_Rect();
        const QPoint at = window.SplitView->mapToGlobal(r.topLeft());
        vistrel::Picture_Status d;
        vistrel::Read_Picture_Status(engine, d);
        std::printf("vistrel-client: first picture at %d,%d %dx%d frame %ux%u picture %ux%u\n",
                    at.x(), at.y(), r.width(), r.height(), d.frame_w, d.frame_h, d.announced_w,
                    d.announced_h);
        std::fflush(stdout);
    };
    vistrel::Paint_Log paint_log;
    if (!options.paint_log.empty() &&
        !paint_log.Start(options.paint_log, *window.SplitView, engine, std::move(strip_reader))) {
        std::fprintf(stderr, "vistrel-client: cannot write %s\n", options.paint_log.c_str());
        return 1;
    }
    if (!options.connect.empty()) {
        // A recorder for this run only, as the demo's is: not saved to the list.
        vistrel::DVR_Entry entry;
        const std::string& c = options.connect;
        const size_t user_at = c.rfind(':');
        const size_t port_at = user_at == std::string::npos ? c.npos : c.rfind(':', user_at - 1);
        if (port_at == std::string::npos || port_at == 0) {
            std::fprintf(stderr, "vistrel-client: --connect wants HOST:PORT:USER\n");
            return 2;
        }
        entry.name = c;
        entry.address = c.substr(0, port_at);
        entry.port = static_cast<uint32_t>(
            std::strtoul(c.substr(port_at + 1, user_at - port_at - 1).c_str(), nullptr, 10));
        entry.user_id = c.substr(user_at + 1);
        std::getline(std::cin, entry.password);
        delegate.Add_Extra_Recorder(entry);
    }
    window.show();
    if (options.demo || !options.connect.empty()) {
        delegate.Choose_Recorder(delegate.window().comboBox1->count() - 1);
    } else {
        delegate.Connect_To_Last_Used();  // the recorder of the last run, when there is one
    }
    return app.exec();
}

}  // namespace vistrel
