#pragma once

#include "monitor/exchange.h"
#include "monitor/line_time.h"
#include "monitor/wording.h"
#include "provision/profile.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

class Tool;
class WakeQueue;

enum class ProvisionOutcome { Running, Provisioned, Failed, SettingsRead };

// One setting of one sensor: as the sensor reported it before, as this run wrote it (only once the
// sensor answered the write) and as the sensor reported it afterwards.
struct SettingRecord {
    std::optional<std::uint16_t> before;
    std::optional<std::uint16_t> written;
    std::optional<std::uint16_t> after;
};

struct ProvisionResult {
    ProvisionOutcome outcome = ProvisionOutcome::Running;
    std::string reason; // in words; empty unless failed
    std::optional<std::uint8_t> addressBefore;
    std::optional<std::uint8_t> addressAfter;
    std::array<SettingRecord, ProfileSettingCount> settings;
};

// What to do with the sensor on the line.
struct ProvisionPlan {
    std::optional<Profile> profile; // none: only read its settings (to save them as a profile)
    std::optional<std::uint8_t> newAddress; // 1 to 250
};

// Sets up one sensor from a profile and proves it, through the form's own requests: the address
// read at the service address first (every sensor answers it from its own address), registers 2
// to 6 at that address, each setting of the profile that differs written through its set button's
// request, registers 2 to 6 again, compared with what was written as raw register values. A new
// address comes last: refused when a read at it is answered, changed through the address change's
// request and proven by the service-address read. Each request goes out once its predecessor
// has ended on the line; while the tool's wake queue is on, a request the sensor does not answer
// waits in it for the sensor to wake, and the run goes on from the sensor's answer.
//
// Driven from outside: the tool's exchanges reach it on their own; call advance() at
// nextDeadline(). Create it once per tool and start it for each sensor; it lives no longer than
// the tool and the queue.
class ProvisioningRun {
public:
    using Clock = std::function<LineTime()>;
    // How often a request that waits in the wake queue is looked for there, so that one the queue
    // ended (expired, cancelled) ends the run.
    static constexpr std::chrono::milliseconds WakeCheckInterval{200};
    // A send that meets a running handler (a message box open) is tried again after this.
    static constexpr std::chrono::milliseconds BusyRetry{50};

    ProvisioningRun(Tool& tool, WakeQueue* wake, Clock clock,
                    const Wording& wording = chineseWording());

    // Starts on the sensor on the line; false (and nothing sent) while a run is going on.
    bool start(ProvisionPlan plan);
    void advance(LineTime now);
    std::optional<LineTime> nextDeadline() const;
    // Ends the run at once as failed, cancelling its request where it waits for a wake.
    void cancel();

    bool running() const { return m_result.outcome == ProvisionOutcome::Running && m_started; }
    const ProvisionResult& result() const { return m_result; }
    // Called once as each run ends.
    void setOnEnded(std::function<void(const ProvisionResult&)> onEnded) {
        m_onEnded = std::move(onEnded);
    }

private:
    enum class Step {
        ServiceRead,
        ReadBefore,
        CheckAddress,
        Write,
        ReadBack,
        ChangeAddress,
        Prove
    };

    void takeExchange(const Exchange& exchange);
    void answered(const Exchange& exchange);
    void send();
    void goTo(Step step);
    void nextWrite(std::size_t from);
    void afterReadBack();
    bool changesAddress() const;
    bool queued() const;
    std::string stepName() const;
    void fail(const std::string& reason);
    void end(ProvisionOutcome outcome);

    Tool& m_tool;
    WakeQueue* m_wake;
    Clock m_clock;
    const Wording& m_wording;
    ProvisionPlan m_plan;
    ProvisionResult m_result;
    bool m_started = false;
    Step m_step = Step::ServiceRead;
    std::size_t m_writing = 0;           // the setting being written
    std::vector<std::uint8_t> m_request; // the request of this step once it went out
    std::optional<LineTime> m_sendAt;
    std::optional<LineTime> m_wakeCheckAt; // while the request waits in the wake queue
    std::function<void(const ProvisionResult&)> m_onEnded;
};

// The result in a line: `provisioned address=N` or `failed: REASON`.
std::string provisionLine(const ProvisionResult& result);

} // namespace kv7000
