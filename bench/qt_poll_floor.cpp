// The least a Qt program can do to poll a sensor, on Qt's own event dispatcher (QT_NO_GLIB=1) as
// the headless tool runs: the floor of the platform the tool is built on. One of the contenders
// of load_bench.
//
//   qt_poll_floor DEVICE [INTERVAL]      (50 ms unless given)

#include "poll_floor.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qt_poll_floor DEVICE [INTERVAL]\n", stderr);
        return 2;
    }
    qputenv("QT_NO_GLIB", "1");
    const QCoreApplication app(argc, argv);
    return kv7000::pollFloor("qt_poll_floor", argv[1], argc > 2 ? std::atoi(argv[2]) : 50);
}
