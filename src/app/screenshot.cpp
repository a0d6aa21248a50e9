// Makes the pictures for the README: the window on a virtual sensor after one read, the traffic
// window after a few more, and the trend after forty seconds of reading every 100 ms.
// Usage: kv7000-screenshot [--lang en] WINDOW.png [TRAFFIC.png [TREND.png]]

#include "qt/language.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "qt/virtual_sensor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

namespace {

using namespace kv7000;

constexpr int ReplyDeadlineMs = 10000;
// The virtual sensor's moisture wanders over 40 s; one whole period makes the trend's picture.
constexpr int TrendMs = 40000;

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

// Runs the event loop for `milliseconds`.
void runFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

bool save(QWidget& widget, const QString& path) {
    QCoreApplication::processEvents();
    if (!widget.grab().save(path)) {
        std::cerr << "Cannot write " << path.toStdString() << std::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The pictures show the window as it first starts, whatever an operator chose on this machine.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QStringList pictures = QCoreApplication::arguments().mid(1);
    if (pictures.size() >= 2 && pictures.front() == QStringLiteral("--lang")) {
        const auto language = languageFromCode(pictures.at(1));
        if (!language || !useLanguage(*language)) {
            std::cerr << "--lang needs zh or en" << std::endl;
            return 2;
        }
        pictures = pictures.mid(2);
    }
    if (pictures.isEmpty() || pictures.size() > 3) {
        std::cerr << "usage: kv7000-screenshot [--lang en] WINDOW.png [TRAFFIC.png [TREND.png]]"
                  << std::endl;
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
    ToolPort port(ports);
    ToolWindow toolWindow(port);
    toolWindow.load();

    toolWindow.shell().show();
    toolWindow.window().control<QPushButton>("comDoOnce")->click();
    if (!waitForReply(toolWindow.tool())) {
        std::cerr << "The virtual sensor did not answer the read." << std::endl;
        return 1;
    }
    if (!save(toolWindow.shell(), pictures.at(0))) {
        return 1;
    }
    if (pictures.size() >= 2) {
        // A few more reads, so the traffic window has rows to show.
        for (int read = 0; read < 3; ++read) {
            toolWindow.window().control<QPushButton>("comDoOnce")->click();
            waitForReply(toolWindow.tool());
        }
        toolWindow.traffic().show();
        if (!save(toolWindow.traffic(), pictures.at(1))) {
            return 1;
        }
        toolWindow.traffic().hide();
    }
    if (pictures.size() == 3) {
        toolWindow.trend().setSpan(TrendSpan::All);
        toolWindow.trend().show();
        toolWindow.tool().window.txtTimerSet.text = "100";
        toolWindow.window().control<QPushButton>("cmdOneM")->click();
        runFor(TrendMs);
        toolWindow.window().control<QPushButton>("cmdStopOnce")->click();
        const auto& series = toolWindow.values().series();
        if (series.size() > 1) {
            // The values under the mouse at the middle of the run.
            toolWindow.trend().showValuesAt(trendX(series.at(series.size() / 2).time));
        }
        if (!save(toolWindow.trend(), pictures.at(2))) {
            return 1;
        }
    }
    return 0;
}
