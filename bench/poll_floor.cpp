/*
 * Writes a fixed request to a serial device on each timer tick and hands whatever comes back to
 * the caller's view. The two callbacks share only the descriptor and the view; neither waits for
 * the other, so a missing reply doesn't hold up the next request.
 */
#include "poll_floor.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kv7000 {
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
    // CLOCAL ignores the modem control lines; without CREAD nothing would be received.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(descriptor, TCSANOW, &settings) == 0;
}

} // namespace

int pollFloor(const char* program, const char* device, int intervalMs, const FloorView& view) {
    const int descriptor = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 || !configure(descriptor)) {
        std::fprintf(stderr, "%s: cannot open %s\n", program, device);
        return 1;
    }
    QSocketNotifier reader(descriptor, QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [descriptor, program, &view] {
        // One read a wake-up: whatever else arrives wakes the notifier again.
        std::array<unsigned char, 256> reply{};
        // A reply may arrive in pieces, so `answered` can run several times a poll, each time with
        // only the new bytes.
        const ssize_t count = ::read(descriptor, reply.data(), reply.size());
        if (count < 0) {
            std::perror(program);
        } else if (view.answered) {
            view.answered(std::span(reply).first(static_cast<std::size_t>(count)));
        }
    });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    // Capturing `view` by reference works because exec() below blocks, keeping even a temporary
    // default argument alive. The first request goes out one interval after start.
    QObject::connect(&timer, &QTimer::timeout, [descriptor, program, &view] {
        if (::write(descriptor, Request.data(), Request.size()) < 0) {
            std::perror(program);
        }
        if (view.requested) {
            view.requested();
        }
    });
    timer.start(intervalMs);
    return QCoreApplication::exec();
}

} // namespace kv7000
