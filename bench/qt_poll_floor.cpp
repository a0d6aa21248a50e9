// The least a Qt program can do to poll a sensor: a QTimer every INTERVAL milliseconds writes the
// 8-byte request for 7 holding registers of station 1 to the port's descriptor, and a
// QSocketNotifier reads the 19-byte reply, on Qt's own event dispatcher (QT_NO_GLIB=1), as the
// headless tool runs. No framing, no checks, no monitor: the floor of the platform the tool is
// built on. One of the contenders of load_bench.
//
//   qt_poll_floor DEVICE [INTERVAL]      (50 ms unless given)

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// 01 03 0000 0007 and its CRC.
constexpr std::array<unsigned char, 8> Request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};

bool configure(int descriptor) {
    termios settings{};
    if (tcgetattr(descriptor, &settings) != 0) {
        return false;
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(descriptor, TCSANOW, &settings) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qt_poll_floor DEVICE [INTERVAL]\n", stderr);
        return 2;
    }
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 50;
    const int descriptor = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 || !configure(descriptor)) {
        std::fprintf(stderr, "qt_poll_floor: cannot open %s\n", argv[1]);
        return 1;
    }
    QSocketNotifier reader(descriptor, QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [descriptor] {
        // One read a wake-up: whatever else arrives wakes the notifier again.
        std::array<unsigned char, 256> reply{};
        if (::read(descriptor, reply.data(), reply.size()) < 0) {
            std::perror("qt_poll_floor: read");
        }
    });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [descriptor] {
        if (::write(descriptor, Request.data(), Request.size()) < 0) {
            std::perror("qt_poll_floor: write");
        }
    });
    timer.start(intervalMs);
    return QCoreApplication::exec();
}
