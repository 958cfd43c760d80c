// vistrel-client-strips: vistrel-client whose --paint-log reads the simulated
// recorder's strip off every painted picture (stamp, frame number, camera,
// split mode), for scripts/live-figures. The shipped client has no reader of
// the strip: it is the test recorder's, and its reader comes with the
// simulator's video library.
#include <QImage>

#include "app/client_main.h"
#include "sim/video/strip.h"

int main(int argc, char** argv) {
    return vistrel::Run_Client(argc, argv, [](const QImage& rgb, int x, int y, int w, int h) {
        vistrel::sim::Strip s;
        vistrel::Painted_Strip painted;
        if (vistrel::sim::Read_Strip_At(rgb.constBits(), static_cast<int>(rgb.bytesPerLine()), x, y,
                                        w, h, &s)) {
            painted = {s.stamp, s.frame_no, s.camera, s.split_mode};
        }
        return painted;
    });
}
