// Makes the picture of the provisioning window for the README: a virtual sensor provisioned from a
// profile with a new address, the banner green, the record written to a folder of its own.
// Usage: kv7000-provision-screenshot [--lang en] PICTURE.png

#include "qt/language.h"
#include "qt/port_map.h"
#include "qt/provision_window.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "qt/virtual_sensor.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>

namespace {

using namespace kv7000;

// The longest wait for the run's outcome, so that a run that hangs ends the program with an error.
constexpr int RunDeadlineMs = 10000;

} // namespace

// Returns 0 once the picture is written, 2 for a wrong command line and 1 when a later step fails.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QTemporaryDir folder;
    // Set before any window is made, so settings kept in the native user scope go to the temporary
    // folder and disappear with it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // The language is recognized only in front: "--lang en out.png" leaves "out.png" after the cut
    // below, while "out.png --lang en" keeps three arguments and gets the usage line.
    if (arguments.size() == 3 && arguments.front() == QStringLiteral("--lang")) {
        const auto language = languageFromCode(arguments.at(1));
        if (!language || !useLanguage(*language)) {
            std::cerr << "--lang needs zh or en" << std::endl;
            return 2;
        }
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1) {
        std::cerr << "usage: kv7000-provision-screenshot [--lang en] PICTURE.png" << std::endl;
        return 2;
    }
    QString error;
    const auto sensor = VirtualSensor::start(&error);
    if (!sensor) {
        std::cerr << "Cannot start the virtual sensor: " << error.toStdString() << std::endl;
        return 1;
    }
    PortMap ports;
    // COM1 leads to the virtual sensor. The sensor is declared before the port and windows, so it
    // is destroyed after them.
    ports.setDevice(1, sensor->devicePath());
    ToolPort port(ports);
    ToolWindow toolWindow(port);
    toolWindow.load();

    const QString profile = folder.filePath(QStringLiteral("bench.profile"));
    QFile file(profile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("# KV7000 profile\nformat = 1\nrange_coefficient = 1.2\nmoisture_offset = 3\n"
                   "sleep_time = 20\nwake_time = 5\nmode = 0\n") < 0) {
        std::cerr << "Cannot write the profile" << std::endl;
        return 1;
    }
    // Flushes what QFile still buffers, so that useProfile() below reads the whole profile.
    file.close();
    ProvisionWindow& window = toolWindow.provisioning();
    window.show();
    if (!window.useProfile(profile) || !window.useRecord(folder.filePath("batch.csv"))) {
        return 1;
    }
    // The widgets are found by object name, and findChild gives null for an unknown one, so these
    // names must stay equal to those set in the window.
    window.findChild<QCheckBox*>(QStringLiteral("giveAddress"))->setChecked(true);
    window.findChild<QSpinBox*>(QStringLiteral("nextAddress"))->setValue(7);
    // The virtual sensor's thread may still be starting: let it settle first.
    QElapsedTimer settle;
    settle.start();
    // Events are handled during the 300 ms, so the windows stay alive while the sensor's thread
    // comes up.
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    // The counter moves once the outcome is shown.
    const QString counted = window.counter()->text();
    // The counter's text is taken before this call, so even a change made inside it ends the loop
    // below.
    window.provisionSensor();
    QElapsedTimer clock;
    clock.start();
    while (window.counter()->text() == counted) {
        if (clock.elapsed() > RunDeadlineMs) {
            std::cerr << "The run did not end." << std::endl;
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    // Lets events still queued, such as repaints, take effect before the window is grabbed.
    QCoreApplication::processEvents();
    // The picture's format follows from the file name's suffix; save() is false when that is
    // unknown or the file cannot be written.
    if (!window.grab().save(arguments.front())) {
        std::cerr << "Cannot write " << arguments.front().toStdString() << std::endl;
        return 1;
    }
    return 0;
}
