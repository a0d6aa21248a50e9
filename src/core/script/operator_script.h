#pragma once

#include "form/message_outlet.h"
#include "monitor/wording.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kv7000 {

class Tool;
class WakeQueue;
class ProvisioningRun;
struct ProvisionPlan;
struct ProvisionResult;

// Where the record row of each provisioning attempt goes (a file, in the programs).
class ProvisionRecordSink {
public:
    virtual ~ProvisionRecordSink() = default;
    // Appends the row whole; false with the reason when it cannot.
    virtual bool append(const ProvisionResult& result, std::string& reason) = 0;
};

// What a script needs to provision sensors: the run, how to start it (so that its driver follows
// it), and the record (none: no record is kept).
struct ScriptProvisioning {
    ProvisioningRun* run = nullptr;
    std::function<bool(ProvisionPlan)> start;
    ProvisionRecordSink* record = nullptr;
};

// What a script needs of the program around the window model.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Runs the event loop for `milliseconds`: timer ticks and port events happen only here.
    virtual void wait(int milliseconds) = 0;
    // The receive threshold the port holds now.
    virtual int receiveThreshold() const = 0;
    // Whether the program is asked to end (a signal came): the script stops before its next line.
    virtual bool stopped() const = 0;
};

// Prints every message box as one line, in `wording`'s words, and acknowledges it at once.
class PrintingOutlet : public MessageOutlet {
public:
    explicit PrintingOutlet(std::ostream& out, const Wording& wording = chineseWording())
        : m_out(out)
        , m_wording(wording) {}
    void show(const Message& message) override;

private:
    std::ostream& m_out;
    const Wording& m_wording;
};

// Runs an operator script, one action a line (type, choose, click, wait, print; '#' comments),
// until its end or until the host is stopped. What it prints of the window (the status, the texts
// of fields, labels and lists) is in `wording`'s words. Returns the exit code: 0, or 2 after
// reporting "script:LINE: reason" on `err` for a line that cannot be understood, a line over 1 MB,
// a script over 16 MB or a script that cannot be read.
// With a wake queue, its settings and its requests are reachable too, and every request that ends
// in it prints "wake: OUTCOME | MEANING". With a provisioning run, "apply PROFILE" sets up the
// sensor on the line from a profile file and waits for the outcome, which "print provision" shows.
int runOperatorScript(std::istream& script, Tool& tool, ScriptHost& host, std::ostream& out,
                      std::ostream& err, WakeQueue* wake = nullptr,
                      const Wording& wording = chineseWording(),
                      ScriptProvisioning provisioning = {});

} // namespace kv7000
