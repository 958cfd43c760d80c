// vistrel-client: the desktop application.
#include "app/client_main.h"

int main(int argc, char** argv) {
    return vistrel::Run_Client(argc, argv, {});
}
