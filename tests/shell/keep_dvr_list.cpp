// Keeps a DVR list as the window does: the entries read from standard input
// (one a line: name, address, port, user id and password, separated by
// tabs; an empty password keeps none) are added through the list window to
// the list file named on the command line, their passwords going to the
// Secret Service through the window's own credential store. Exit status 0
// once the file is saved and the keyring has taken every password.
// usage: keep_dvr_list Dvr.ini < entries
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "shell_fixture.h"

using namespace vistrel;
using namespace vistrel::testing;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keep_dvr_list Dvr.ini < entries\n");
        return 2;
    }
    Keychain_Credential_Store store;
    Scripted_Prompts prompts;
    Recording_Owner owner;
    MyDocument doc(store, prompts);
    doc.init_list(&owner, argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string name, address, port, user, password;
        std::getline(fields, name, '\t');
        std::getline(fields, address, '\t');
        std::getline(fields, port, '\t');
        std::getline(fields, user, '\t');
        std::getline(fields, password);
        Fill_Details(doc, Make_Entry(name, address, static_cast<uint32_t>(std::stoul(port)), user,
                                     password));
        doc.addBookmark();
    }
    doc.Wait_For_Saves();
    QElapsedTimer clock;
    clock.start();
    while (store.Jobs_Pending() > 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (store.Jobs_Pending() > 0 || store.Session_Only()) {
        std::fprintf(stderr, "keep_dvr_list: %s\n", store.Session_Only_Notice().c_str());
        return 1;
    }
    return 0;
}
