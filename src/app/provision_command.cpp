/*
 * Runs one provisioning job without a window: either applies a profile to a sensor or reads the
 * sensor's settings into a profile file. Files are checked first, then the tool, its listeners and
 * its timers are built around the port, the baud rate and port are selected, and a ProvisionRunner
 * works while a local event loop turns. The outcome then decides what is printed, what is written
 * and the exit code. RecordFileSink turns one result into one row of the record file.
 */
#include "app/provision_command.h"

#include "form/tool.h"
#include "handlers/wiring.h"
#include "provision/profile_file.h"
#include "qt/exchange_log_file.h"
#include "qt/monitor_timer.h"
#include "qt/provision_runner.h"
#include "qt/qt_wording.h"
#include "qt/timer2_driver.h"
#include "qt/tool_port.h"
#include "qt/value_log_file.h"
#include "qt/value_recorder.h"
#include "qt/wake_timer.h"
#include "wake/wake_queue.h"

#include <QEventLoop>
#include <QSaveFile>

namespace kv7000 {
namespace {

// Gives "COM3 /dev/ttyUSB0" when port 3 is mapped to that device, and just "COM3" when the map has
// no device for it.
QString portText(const ToolPort& port) {
    const int number = port.CommPort();
    const auto device = port.portMap().device(number);
    return QStringLiteral("COM%1").arg(number) +
           (device ? QStringLiteral(" ") + *device : QString());
}

// The list's entry with `text`, chosen as the operator would.
void choose(Tool& tool, ListControl& list, const std::string& text) {
    // The text must match an entry exactly; without a match the selection stays as it was and
    // nothing is reported.
    const auto& entries = list.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == text) {
            tool.gate.run([&list, i] { list.setSelectedIndex(static_cast<int>(i)); });
            return;
        }
    }
}

// Whether `path` can take a profile, tried before anything is sent.
bool canSave(const QString& path, QString* reason) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so this trial
    // leaves a profile already at `path` as it is.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    file.cancelWriting();
    return true;
}

} // namespace

// The port text and baud rate are taken at the moment of the call, so the row shows what the tool
// is set to then, not at the start of the run.
bool RecordFileSink::append(const ProvisionResult& result, std::string& reason) {
    QString why;
    if (m_file.append(result, portText(m_port), m_tool.state.CommRate, &why)) {
        return true;
    }
    reason = QStringLiteral("cannot write %1: %2").arg(m_file.path(), why).toStdString();
    return false;
}

// Needs applyProfile or saveProfile to be set: without the first, the second is dereferenced
// unasked. When saving, the plan keeps no profile, and the outcome looked for is SettingsRead.
int runProvisionCommand(const ToolOptions& options, ToolPort& port, ExchangeLogFile& log,
                        std::unique_ptr<ValueLogFile> valueLog, ProvisionRecordFile* record,
                        std::ostream& out, std::ostream& err) {
    ProvisionPlan plan;
    if (options.applyProfile) {
        const std::string path = options.applyProfile->toStdString();
        auto profile = readProfileFile(path, qtWording());
        if (const auto* error = std::get_if<ProfileError>(&profile)) {
            err << "--apply-profile: " << profileErrorText(path, *error) << std::endl;
            return 2;
        }
        plan.profile = std::get<Profile>(std::move(profile));
        if (options.newAddress) {
            // The cast loses nothing, since ProvisionOptions::read lets through only 1 to 250.
            plan.newAddress = static_cast<std::uint8_t>(*options.newAddress);
        }
    } else if (QString reason; !canSave(*options.saveProfile, &reason)) {
        err << "--save-profile: cannot write " << options.saveProfile->toStdString() << ": "
            << reason.toStdString() << std::endl;
        return 2;
    }

    PrintingOutlet messages(out, qtWording());
    ValueRecorder values;
    values.setCsv(std::move(valueLog));
    Tool tool(port, messages);
    connectHandlers(tool);
    values.listenTo(tool);
    MonitorTimer monitorTimer(tool.monitor);
    port.setLineObserver(&monitorTimer);
    tool.addExchangeListener([&log](const Exchange& exchange) { log.write(exchange); });
    WakeQueue wake(tool, [] { return LineClock::now(); });
    wake.setEnabled(options.wakeWait);
    WakeTimer wakeTimer(wake);
    tool.addExchangeListener([&wakeTimer](const Exchange&) { wakeTimer.rearm(); });
    Timer2Driver timer(tool);
    // Both timers are captured by reference, so they have to exist before this is set. After
    // handlers have run they are brought in line with the tool's new state.
    tool.gate.setAfterHandlers([&timer, &wakeTimer] {
        timer.sync();
        wakeTimer.rearm();
    });
    ProvisionRunner runner(tool, &wake, qtWording());
    load(tool);
    // The one port --port names, at the baud rate asked for, chosen as the operator would.
    if (options.baud) {
        choose(tool, tool.window.Combo2, std::to_string(*options.baud));
    }
    // With several ports named, none is chosen here and the form's own selection stands. Port 1
    // needs no choosing, being the one used by default.
    if (options.ports.size() == 1 && options.ports.front().first != 1) {
        choose(tool, tool.window.Combo1, "COM" + std::to_string(options.ports.front().first));
    }

    QEventLoop loop;
    QObject::connect(&runner, &ProvisionRunner::ended, &loop, &QEventLoop::quit);
    runner.start(plan);
    // A run that ended inside start() has already emitted its signal, and a quit sent before
    // exec() is lost, so entering the loop then would wait forever.
    if (runner.run().running()) {
        loop.exec();
    }
    // The port belongs to the caller and outlives `monitorTimer`, so it must not keep the pointer.
    port.setLineObserver(nullptr);
    const ProvisionResult& result = runner.run().result();

    if (options.saveProfile) {
        if (result.outcome != ProvisionOutcome::SettingsRead) {
            out << "profile: " << provisionLine(result) << std::endl;
            return 1;
        }
        SettingRegisters registers{};
        for (std::size_t i = 0; i < registers.size(); ++i) {
            // Registers and settings share one order, index for index. A setting without a value
            // read goes in as 0.
            registers[i] = result.settings[i].before.value_or(0);
        }
        QString reason;
        // Tested again although canSave() passed, since the disk or folder may have changed during
        // the run.
        if (!saveProfileFile(*options.saveProfile, profileText(registers, qtWording()), &reason)) {
            err << "--save-profile: cannot write " << options.saveProfile->toStdString() << ": "
                << reason.toStdString() << std::endl;
            return 2;
        }
        out << "profile: saved " << options.saveProfile->toStdString() << std::endl;
        return 0;
    }

    out << "provision: " << provisionLine(result) << std::endl;
    // A failed attempt gets its row too, because the outcome is judged only afterwards. A row that
    // cannot be written gives exit code 2 even when the sensor was provisioned.
    if (record != nullptr) {
        RecordFileSink sink(*record, port, tool);
        std::string reason;
        if (!sink.append(result, reason)) {
            err << "--record: " << reason << std::endl;
            return 2;
        }
    }
    return result.outcome == ProvisionOutcome::Provisioned ? 0 : 1;
}

} // namespace kv7000
