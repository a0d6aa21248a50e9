// Makes the picture of the window for the README: the window on a virtual sensor after one read.
// Usage: kv7000-screenshot OUTPUT.png

#include "qt/port_map.h"
#include "qt/qt_serial_port.h"
#include "qt/tool_window.h"
#include "qt/virtual_sensor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <iostream>

namespace {

using namespace kv7000;

constexpr int ReplyDeadlineMs = 10000;

// Runs the event loop until the reply to the read has been shown, or the deadline passes.
bool waitForReply(Tool& tool) {
    QElapsedTimer clock;
    clock.start();
    while (tool.window.indicator.top() != IndicatorImage::imgConnected) {
        if (clock.elapsed() > ReplyDeadlineMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: kv7000-screenshot WINDOW.png [TRAFFIC.png]" << std::endl;
        return 2;
    }
    QString error;
    const auto sensor = VirtualSensor::start(&error);
    if (!sensor) {
        std::cerr << "Cannot start the virtual sensor: " << error.toStdString() << std::endl;
        return 1;
    }
    PortMap ports;
    ports.setDevice(1, sensor->devicePath());
    QtSerialPort port(ports);
    ToolWindow toolWindow(port);
    toolWindow.load();

    toolWindow.shell().show();
    toolWindow.window().control<QPushButton>("comDoOnce")->click();
    if (!waitForReply(toolWindow.tool())) {
        std::cerr << "The virtual sensor did not answer the read." << std::endl;
        return 1;
    }
    QCoreApplication::processEvents();
    if (!toolWindow.shell().grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "Cannot write " << argv[1] << std::endl;
        return 1;
    }
    if (argc == 3) {
        // A few more reads, so the traffic window has rows to show.
        for (int read = 0; read < 3; ++read) {
            toolWindow.window().control<QPushButton>("comDoOnce")->click();
            waitForReply(toolWindow.tool());
        }
        toolWindow.traffic().show();
        QCoreApplication::processEvents();
        if (!toolWindow.traffic().grab().save(QString::fromLocal8Bit(argv[2]))) {
            std::cerr << "Cannot write " << argv[2] << std::endl;
            return 1;
        }
    }
    return 0;
}
