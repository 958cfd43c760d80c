// vistrel-client: the desktop application.
#include <QApplication>
#include <QComboBox>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/demo_recorder.h"
#include "shell/file_locations.h"

int main(int argc, char** argv) {
    // The usage needs no display: it is printed before Qt looks for one.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(vistrel::kShellUsage, stdout);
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
        std::fprintf(stderr, "vistrel-client: %s\n%s", error.c_str(), vistrel::kShellUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(vistrel::kShellUsage, stdout);
        return 0;
    }

    const vistrel::File_Locations locations = vistrel::Resolve_File_Locations(
        options, QCoreApplication::applicationDirPath().toStdString());
    if (locations.skin_file.empty()) {
        std::fprintf(stderr, "vistrel-client: no skin file %s found; use --skin FILE\n",
                     vistrel::kSkinFileName);
    }

    vistrel::Keychain_Credential_Store store;
    vistrel::Client_SoftwareAppDelegate delegate(locations, store);
    if (!delegate.applicationDidFinishLaunching(error)) {
        std::fprintf(stderr, "vistrel-client: %s\n", error.c_str());
        return 1;
    }

    // Declared after the delegate, so it stops before the engine goes.
    vistrel::Demo_Recorder demo;
    if (options.demo) {
        if (!demo.Start(error)) {
            std::fprintf(stderr, "vistrel-client: the demo recorder did not start: %s\n",
                         error.c_str());
            return 1;
        }
        delegate.Add_Extra_Recorder(demo.Entry());
    }
    vistrel::MainView& window = delegate.window();
    // One line on standard output when live video first shows, with where the
    // picture is on the screen (for scripts that take screenshots).
    // The frame is shown in that rectangle; the picture sits centred in the frame.
    vistrel::Engine& engine = delegate.engine();
    window.on_first_picture = [&window, &engine] {
        const QRect r = window.SplitView->Picture_Rect();
        const QPoint at = window.SplitView->mapToGlobal(r.topLeft());
        const vistrel::DRAW_IMAGE_STRUCT_H& d = engine.draw_image;
        std::printf("vistrel-client: first picture at %d,%d %dx%d frame %ux%u picture %ux%u\n",
                    at.x(), at.y(), r.width(), r.height(), d.frame_w, d.frame_h, d.pic_w, d.pic_h);
        std::fflush(stdout);
    };
    window.show();
    if (options.demo) delegate.Choose_Recorder(delegate.window().comboBox1->count() - 1);
    return app.exec();
}
