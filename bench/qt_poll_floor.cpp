// The least a Qt program can do to poll a sensor: a QTimer every INTERVAL milliseconds writes the
// 8-byte request for 7 holding registers of station 1 to the port's descriptor, and a
// QSocketNotifier reads the 19-byte reply, on Qt's own event dispatcher (QT_NO_GLIB=1), as the
// headless tool runs. No framing, no checks, no monitor: the floor of the platform the tool is
// built on. One of the contenders of load_bench.
//
// With --form the same loop runs under a window, on the window's event dispatcher (glib's), and
// shows what the form shows of each poll and nothing else: at the request the received box
// emptied, the poll counter advanced and the waiting image raised; at the reply its dump, the
// reply counter and the connected image. No handlers, no monitor, no status bar texts: the floor
// of a window that shows this form.
//
//   qt_poll_floor DEVICE [INTERVAL] [--form]      (50 ms unless given)

#include "protocol/hex_text.h"
#include "qt/main_window.h"
#include "qt/shell_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>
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

// The form in the tool's window, changed as a poll changes it.
class FormView {
public:
    FormView() {
        auto* form = new kv7000::MainWindow(&m_shell);
        m_shell.setForm(form);
        m_received = form->control<QPlainTextEdit>("txtState");
        m_polls = form->control<QLabel>("lblCounter");
        m_replies = form->control<QLabel>("lblErrCounter");
        m_waiting = form->control<QLabel>("ImgYellow");
        m_connected = form->control<QLabel>("imgConnected");
        m_shell.centreOnScreen();
        m_shell.show();
    }

    void requested() {
        m_received->setPlainText({});
        m_polls->setText(QString::number(++m_pollCount));
        m_waiting->raise();
    }

    void answered(std::span<const unsigned char> reply) {
        m_received->setPlainText(QString::fromStdString(kv7000::receiveDump(reply)));
        m_replies->setText(QString::number(++m_replyCount));
        m_connected->raise();
    }

private:
    kv7000::ShellWindow m_shell;
    QPlainTextEdit* m_received = nullptr;
    QLabel* m_polls = nullptr;
    QLabel* m_replies = nullptr;
    QLabel* m_waiting = nullptr;
    QLabel* m_connected = nullptr;
    long m_pollCount = 0;
    long m_replyCount = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qt_poll_floor DEVICE [INTERVAL] [--form]\n", stderr);
        return 2;
    }
    const bool withForm = std::strcmp(argv[argc - 1], "--form") == 0;
    const int arguments = withForm ? argc - 1 : argc;
    std::unique_ptr<QCoreApplication> app;
    if (withForm) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        qputenv("QT_NO_GLIB", "1");
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const int intervalMs = arguments > 2 ? std::atoi(argv[2]) : 50;
    const int descriptor = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 || !configure(descriptor)) {
        std::fprintf(stderr, "qt_poll_floor: cannot open %s\n", argv[1]);
        return 1;
    }
    std::unique_ptr<FormView> form = withForm ? std::make_unique<FormView>() : nullptr;
    QSocketNotifier reader(descriptor, QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [descriptor, &form] {
        // One read a wake-up: whatever else arrives wakes the notifier again.
        std::array<unsigned char, 256> reply{};
        const ssize_t count = ::read(descriptor, reply.data(), reply.size());
        if (count < 0) {
            std::perror("qt_poll_floor: read");
        } else if (form) {
            form->answered(std::span(reply).first(static_cast<std::size_t>(count)));
        }
    });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [descriptor, &form] {
        if (::write(descriptor, Request.data(), Request.size()) < 0) {
            std::perror("qt_poll_floor: write");
        }
        if (form) {
            form->requested();
        }
    });
    timer.start(intervalMs);
    return QCoreApplication::exec();
}
