#pragma once

#include "form/event_gate.h"
#include "form/message_outlet.h"
#include "form/serial_port.h"
#include "form/tool_state.h"
#include "form/window_model.h"
#include "monitor/exchange_monitor.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

// The window frmMain as its handlers see it: the shared variables, the controls, the serial port
// and the message boxes. Every handler is a plain function over this object; connectHandlers
// joins the controls and the port to them. Beside the form, the exchange monitor watches the
// port's line and tells every ended exchange to its listeners.
// A request the operator sent, with what the tool's state awaited when it went out, so that it
// can be sent again exactly as it was.
struct SentRequest {
    std::vector<std::uint8_t> bytes;
    std::int16_t cmdKind = 0;
    std::int16_t replyLength = 0;
    int receiveThreshold = 0;
    std::string cmdText;
};

class Tool {
public:
    using ExchangeListener = std::function<void(const Exchange&)>;
    using RequestListener = std::function<void(const SentRequest&)>;
    // Takes a request the operator made, to send it later; false lets it go out now.
    using RequestHolder = std::function<bool(const SentRequest&)>;
    using LineChangeListener = std::function<void(const std::string& reason)>;

    Tool(SerialPort& port, MessageOutlet& messages);
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // A modal box with an OK button; no title means the application's title.
    void MsgBox(std::string text, MessageIcon icon = MessageIcon::None, std::string title = {});

    ToolState state;
    WindowModel window;
    SerialPort& MSComm1;
    EventGate gate;
    ExchangeMonitor monitor;

    void addExchangeListener(ExchangeListener listener);
    // Told of every request the operator's own click sent (not the timer's, not the listen mode).
    void addRequestListener(RequestListener listener);
    void requestSent(const SentRequest& request);
    void setRequestHolder(RequestHolder holder) { m_holder = std::move(holder); }
    // Whether the request is held back instead of sent now; nothing is held without a holder.
    bool holdRequest(const SentRequest& request) const { return m_holder && m_holder(request); }
    // Told when the operator moves the tool to another port or baud rate: the sensor on the line
    // may be another one.
    void addLineChangeListener(LineChangeListener listener);
    void lineChanged(const std::string& reason);
    // The exchange that ended last, for the status bar; none before the first.
    const std::optional<Exchange>& lastExchange() const { return m_lastExchange; }
    // The time on the line; tests set a clock of their own.
    std::function<LineTime()> clock = LineClock::now;

private:
    MessageOutlet& m_messages;
    std::vector<ExchangeListener> m_exchangeListeners;
    std::vector<RequestListener> m_requestListeners;
    std::vector<LineChangeListener> m_lineChangeListeners;
    RequestHolder m_holder;
    std::optional<Exchange> m_lastExchange;
};

} // namespace kv7000
