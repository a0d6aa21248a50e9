/*
 * Takes one sensor through its address read, settings read, writes, read-back and address change
 * as a state machine with one request per step. goTo() schedules a step, advance() sends it when
 * it is due, and takeExchange() matches the finished exchange against m_request and lets
 * answered() choose what follows. A run waits for one thing at a time: m_sendAt while a request
 * has yet to go out, m_wakeCheckAt while it sits in the wake queue, and neither while it is on the
 * line. Success and failure both leave through end(), which clears this state before it reports
 * the result.
 */
#include "provision/provisioning_run.h"

#include "form/tool.h"
#include "handlers/address_commands.h"
#include "handlers/parameter_write.h"
#include "handlers/send_request.h"
#include "monitor/exchange_text.h"
#include "protocol/reply_layout.h"
#include "protocol/request_frame.h"
#include "wake/wake_queue.h"

#include <algorithm>

namespace kv7000 {
namespace {

// Registers 2 to 6 report the settings the sensor keeps.
constexpr std::uint8_t FirstSettingRegister = 2;
constexpr std::uint8_t SettingRegisterCount = ProfileSettingCount;
constexpr std::int16_t SettingsReplyLength =
    RegisterFrameOverhead + RegisterBytes * SettingRegisterCount;
// A read of register 0 at the new address: answered only when a device holds that address.
constexpr std::int16_t OneRegisterReplyLength = RegisterFrameOverhead + RegisterBytes;
constexpr std::uint8_t LowestAddress = 1;
constexpr std::uint8_t HighestAddress = 250;

// Length and byte count are both checked before a word is taken, so the loop stays inside the
// reply. Entry i belongs to register 2 + i: entry 3 is register 5, read at FirstRegisterIndex +
// RegisterBytes * 3.
std::optional<SettingRegisters> settingRegisters(const std::vector<std::uint8_t>& reply) {
    if (reply.size() != static_cast<std::size_t>(SettingsReplyLength) ||
        reply[ByteCountIndex] != RegisterBytes * SettingRegisterCount) {
        return std::nullopt;
    }
    SettingRegisters registers{};
    for (std::size_t i = 0; i < registers.size(); ++i) {
        registers[i] = wordAt(reply, FirstRegisterIndex + RegisterBytes * i);
    }
    return registers;
}

} // namespace

ProvisioningRun::ProvisioningRun(Tool& tool, WakeQueue* wake, Clock clock, const Wording& wording)
    : m_tool(tool)
    , m_wake(wake)
    , m_clock(std::move(clock))
    , m_wording(wording) {
    // The tool's exchanges arrive here whether or not this run caused them, and between runs too;
    // takeExchange() has to sort out its own.
    m_tool.addExchangeListener([this](const Exchange& exchange) { takeExchange(exchange); });
}

bool ProvisioningRun::start(ProvisionPlan plan) {
    if (running()) {
        return false;
    }
    m_plan = std::move(plan);
    // An empty result has the outcome Running, which makes running() true once m_started is set.
    // m_started is what keeps a new object, whose result also says Running, from counting as a
    // run.
    m_result = {};
    m_started = true;
    m_writing = 0;
    m_wakeCheckAt.reset();
    goTo(Step::ServiceRead);
    return true;
}

void ProvisioningRun::advance(LineTime now) {
    if (!running()) {
        return;
    }
    if (m_wakeCheckAt) {
        if (now >= *m_wakeCheckAt) {
            // An answer would have cleared m_wakeCheckAt in takeExchange(). A request that is gone
            // from the queue with the check still pending was therefore ended there without one.
            if (!queued()) {
                fail(fill(m_wording.translate("core", "%1: 等待唤醒已结束, 传感器没有回复"),
                          {stepName()}));
                return;
            }
            m_wakeCheckAt = now + WakeCheckInterval;
        }
        return;
    }
    if (!m_sendAt || now < *m_sendAt) {
        return;
    }
    // The step stays as it is and only its time moves: busy at 1000 ms means the next try is at
    // 1050 ms.
    if (m_tool.gate.busy()) {
        m_sendAt = now + BusyRetry;
        return;
    }
    m_sendAt.reset();
    send();
}

// Empty also during a run, while a request is on the line: then the next move comes from
// takeExchange(), not from the clock.
std::optional<LineTime> ProvisioningRun::nextDeadline() const {
    if (!running()) {
        return std::nullopt;
    }
    return m_wakeCheckAt ? m_wakeCheckAt : m_sendAt;
}

void ProvisioningRun::cancel() {
    if (!running()) {
        return;
    }
    if (m_wake != nullptr) {
        const auto& waiting = m_wake->waiting();
        for (std::size_t i = waiting.size(); i > 0; --i) {
            if (waiting[i - 1].request.bytes == m_request) {
                m_wake->cancel(i - 1, translatable("core", "操作员取消"));
            }
        }
    }
    fail(m_wording.translate("core", "操作员取消"));
}

// Only schedules the step. It is mostly reached from inside the exchange listener, and the request
// goes out at the next advance() instead of in the middle of handling the previous reply. Clearing
// m_request keeps a late exchange of the old step from being taken for the new one.
void ProvisioningRun::goTo(Step step) {
    m_step = step;
    m_request.clear();
    m_sendAt = m_clock();
}

void ProvisioningRun::send() {
    // The 0 is a filler for ServiceRead, which does not use it. The steps that do use the address
    // come after ServiceRead has stored it.
    const std::uint8_t address = m_result.addressBefore.value_or(0);
    bool sent = false;
    m_tool.gate.run([&] {
        switch (m_step) {
        case Step::ServiceRead:
        case Step::Prove:
            sent = sendAddressRead(m_tool);
            break;
        case Step::ReadBefore:
        case Step::ReadBack:
            sent = sendRequest(m_tool,
                               registerReadRequest(address, ReadHoldingRegisters,
                                                   FirstSettingRegister, SettingRegisterCount),
                               {.cmdKind = cmd_kind::RegisterRead,
                                .replyLength = SettingsReplyLength,
                                .receiveThreshold = SettingsReplyLength});
            break;
        case Step::CheckAddress:
            // Nobody answering is the expected outcome: this read never waits for a wake.
            sent = sendRequest(m_tool,
                               registerReadRequest(*m_plan.newAddress, ReadHoldingRegisters, 0, 1),
                               {.cmdKind = cmd_kind::RegisterRead,
                                .replyLength = OneRegisterReplyLength,
                                .receiveThreshold = OneRegisterReplyLength,
                                .toListeners = false});
            break;
        case Step::Write: {
            // nextWrite() chooses only settings the profile holds, so value is set here.
            const auto& value = m_plan.profile->settings[m_writing];
            sent =
                sendSettingWrite(m_tool, ProfileSettings[m_writing].button, value->registerValue);
            break;
        }
        case Step::ChangeAddress:
            sent = sendAddressChange(m_tool, address, *m_plan.newAddress);
            break;
        }
    });
    if (!sent) {
        fail(fill(m_wording.translate("core", "%1: %2"),
                  {stepName(), m_tool.MSComm1.PortOpen()
                                   ? m_wording.translate("core", "请求无法发送")
                                   : m_wording.translate("core", "串口未打开")}));
        return;
    }
    // Kept as bytes to recognise the exchange later. Until this assignment m_request is empty and
    // takeExchange() ignores what it hears.
    m_request = m_tool.state.pendingRequest;
}

void ProvisioningRun::takeExchange(const Exchange& exchange) {
    // Requests are compared by their bytes, so a repeat sent from the wake queue still counts as
    // this step's request.
    if (!running() || m_request.empty() || exchange.request != m_request) {
        return;
    }
    if (m_step == Step::CheckAddress) {
        // Silence is the good result here. Anything else, an exception reply included, shows that
        // some device is at the address, and the run ends before a setting has been written.
        if (exchange.outcome == Outcome::NoReply) {
            nextWrite(0);
        } else {
            fail(fill(m_wording.translate("core", "地址 %1 已被占用: 读该地址有回复"),
                      {std::to_string(*m_plan.newAddress)}));
        }
        return;
    }
    if (exchange.outcome == Outcome::Answered) {
        m_wakeCheckAt.reset();
        answered(exchange);
        return;
    }
    // An exception is a reply, so the sensor is awake and has refused; waiting would not help. The
    // queue must already hold the request when this listener is called, otherwise the step fails
    // at once.
    if (exchange.outcome != Outcome::Exception && m_wake != nullptr && m_wake->enabled() &&
        queued()) {
        // Asleep: the queue sends it again when the sensor wakes.
        m_wakeCheckAt = m_clock() + WakeCheckInterval;
        return;
    }
    fail(
        fill(m_wording.translate("core", "%1: %2"), {stepName(), statusText(exchange, m_wording)}));
}

void ProvisioningRun::answered(const Exchange& exchange) {
    const auto& reply = exchange.reply;
    switch (m_step) {
    case Step::ServiceRead: {
        const std::uint8_t address = reply[StationIndex];
        // Later requests are sent to this address, so a value outside 1 to 250 ends the run here:
        // 0 or 251 fails, 250 goes on.
        if (address < LowestAddress || address > HighestAddress) {
            fail(fill(m_wording.translate("core", "传感器报告的地址 %1 无效"),
                      {std::to_string(address)}));
            return;
        }
        m_result.addressBefore = address;
        goTo(Step::ReadBefore);
        return;
    }
    case Step::ReadBefore:
    case Step::ReadBack: {
        const auto registers = settingRegisters(reply);
        if (!registers) {
            fail(fill(m_wording.translate("core", "%1: 回复的寄存器个数不符"), {stepName()}));
            return;
        }
        for (std::size_t i = 0; i < registers->size(); ++i) {
            auto& setting = m_result.settings[i];
            (m_step == Step::ReadBefore ? setting.before : setting.after) = (*registers)[i];
        }
        if (m_step == Step::ReadBack) {
            afterReadBack();
        } else if (!m_plan.profile) {
            end(ProvisionOutcome::SettingsRead);
        } else if (changesAddress()) {
            // The address is checked before the first write, so a run refused for a taken address
            // leaves the sensor's settings as they were.
            goTo(Step::CheckAddress);
        } else {
            nextWrite(0);
        }
        return;
    }
    case Step::Write:
        // Recorded only now that the write was answered; fail() and nextWrite() rely on written
        // meaning confirmed.
        m_result.settings[m_writing].written = m_plan.profile->settings[m_writing]->registerValue;
        nextWrite(m_writing + 1);
        return;
    case Step::CheckAddress:
        return;
    case Step::ChangeAddress:
        goTo(Step::Prove);
        return;
    case Step::Prove:
        if (reply[StationIndex] != *m_plan.newAddress) {
            fail(fill(m_wording.translate("core", "改地址后传感器报告地址 %1, 而不是 %2"),
                      {std::to_string(reply[StationIndex]), std::to_string(*m_plan.newAddress)}));
            return;
        }
        m_result.addressAfter = reply[StationIndex];
        end(ProvisionOutcome::Provisioned);
        return;
    }
}

// Looks from index `from` for the next setting that the profile holds and whose value differs from
// the one read before. If the profile holds settings 0 and 3 and 0 already matches, the first call
// picks 3; its answer calls nextWrite(4), which finds nothing more and goes to the read-back.
void ProvisioningRun::nextWrite(std::size_t from) {
    const auto& wanted = m_plan.profile->settings;
    for (std::size_t i = from; i < wanted.size(); ++i) {
        if (wanted[i] && wanted[i]->registerValue != m_result.settings[i].before) {
            m_writing = i;
            goTo(Step::Write);
            return;
        }
    }
    const bool wroteAny = std::any_of(m_result.settings.begin(), m_result.settings.end(),
                                      [](const SettingRecord& s) { return s.written.has_value(); });
    if (wroteAny) {
        goTo(Step::ReadBack);
        return;
    }
    // Nothing differed: what was read before is what the sensor keeps.
    for (SettingRecord& setting : m_result.settings) {
        setting.after = setting.before;
    }
    afterReadBack();
}

// Compares raw register values and gathers each mismatch, so the operator sees all of them in one
// reason, joined by "; ". Settings the profile leaves out are not judged. Both ways into this
// method have filled `after` for each setting, which the dereference below needs. The address
// change follows only when everything matched, because the read-back is still addressed to the old
// address.
void ProvisioningRun::afterReadBack() {
    std::string notKept;
    for (std::size_t i = 0; i < m_result.settings.size(); ++i) {
        const auto& wanted = m_plan.profile->settings[i];
        const SettingRecord& setting = m_result.settings[i];
        if (!wanted || setting.after == wanted->registerValue) {
            continue;
        }
        if (!notKept.empty()) {
            notKept += "; ";
        }
        notKept += fill(m_wording.translate("core", "%1: 写入 %2, 读回 %3"),
                        {m_wording.translate("core", ProfileSettings[i].name),
                         settingText(i, wanted->registerValue), settingText(i, *setting.after)});
    }
    if (!notKept.empty()) {
        fail(notKept);
        return;
    }
    if (changesAddress()) {
        goTo(Step::ChangeAddress);
        return;
    }
    m_result.addressAfter = m_result.addressBefore;
    end(ProvisionOutcome::Provisioned);
}

// A new address equal to the present one counts as no change. For a sensor at 7 and a plan for 7
// this skips CheckAddress, which the sensor itself would answer and so fail its own run.
bool ProvisioningRun::changesAddress() const {
    return m_plan.newAddress && m_plan.newAddress != m_result.addressBefore;
}

bool ProvisioningRun::queued() const {
    if (m_wake == nullptr) {
        return false;
    }
    const auto& waiting = m_wake->waiting();
    return std::any_of(waiting.begin(), waiting.end(), [this](const QueuedRequest& waitingRequest) {
        return waitingRequest.request.bytes == m_request;
    });
}

std::string ProvisioningRun::stepName() const {
    switch (m_step) {
    case Step::ServiceRead:
        return m_wording.translate("core", "读地址");
    case Step::ReadBefore:
        return m_wording.translate("core", "读设置");
    case Step::CheckAddress:
        return fill(m_wording.translate("core", "检查地址 %1"),
                    {std::to_string(m_plan.newAddress.value_or(0))});
    case Step::Write:
        return m_wording.translate("core", ProfileSettings[m_writing].name);
    case Step::ReadBack:
        return m_wording.translate("core", "读回设置");
    case Step::ChangeAddress:
        return m_wording.translate("core", "改地址");
    case Step::Prove:
        break;
    }
    return m_wording.translate("core", "确认新地址");
}

void ProvisioningRun::fail(const std::string& reason) {
    std::string written;
    // The names are gathered for a run that breaks off between the first confirmed write and the
    // read-back. A read-back fills `after` for all settings at once, so looking at the first one
    // is enough to know whether it took place.
    for (std::size_t i = 0; i < m_result.settings.size(); ++i) {
        if (m_result.settings[i].written) {
            written += (written.empty() ? "" : ", ") +
                       m_wording.translate("core", ProfileSettings[i].name);
        }
    }
    m_result.reason = reason;
    // A sensor that went away half-way keeps what it confirmed before the read-back; the reason
    // says what that was.
    if (!written.empty() && !m_result.settings.front().after) {
        m_result.reason += fill(m_wording.translate("core", " (已写入: %1)"), {written});
    }
    end(ProvisionOutcome::Failed);
}

// The run is over before the callback is called, so running() is already false inside it. The
// callback gets m_result itself and not a copy: a start() from within it resets the result it is
// reading.
void ProvisioningRun::end(ProvisionOutcome outcome) {
    m_result.outcome = outcome;
    m_request.clear();
    m_sendAt.reset();
    m_wakeCheckAt.reset();
    if (m_onEnded) {
        m_onEnded(m_result);
    }
}

std::string provisionLine(const ProvisionResult& result) {
    switch (result.outcome) {
    case ProvisionOutcome::Provisioned:
        return "provisioned address=" + std::to_string(result.addressAfter.value_or(0));
    case ProvisionOutcome::Failed:
        return "failed: " + result.reason;
    case ProvisionOutcome::SettingsRead:
        return "read address=" + std::to_string(result.addressBefore.value_or(0));
    case ProvisionOutcome::Running:
        break;
    }
    return "running";
}

} // namespace kv7000
