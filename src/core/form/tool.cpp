/*
 * Connects the serial port's line to the listeners of the tool. The monitor observes the port for
 * the tool's whole lifetime, and each exchange it reports is stored and then handed on. Listeners
 * are called in the order they were added and cannot be removed, so what they capture must outlast
 * the calls.
 */
#include "form/tool.h"

namespace kv7000 {

Tool::Tool(SerialPort& port, MessageOutlet& messages)
    : MSComm1(port)
    , m_messages(messages) {
    monitor.setOnExchange([this](const Exchange& exchange) {
        // Stored first, so a listener that asks lastExchange() already gets this one.
        m_lastExchange = exchange;
        for (const ExchangeListener& listener : m_exchangeListeners) {
            listener(exchange);
        }
    });
    MSComm1.setLineObserver(&monitor);
}

Tool::~Tool() {
    // The port may outlive the tool.
    MSComm1.setLineObserver(nullptr);
}

void Tool::addExchangeListener(ExchangeListener listener) {
    m_exchangeListeners.push_back(std::move(listener));
}

void Tool::addRequestListener(RequestListener listener) {
    m_requestListeners.push_back(std::move(listener));
}

void Tool::requestSent(const SentRequest& request) {
    // A listener must not add another of its kind during the call, as growing the vector would
    // invalidate this loop.
    for (const RequestListener& listener : m_requestListeners) {
        listener(request);
    }
}

void Tool::addLineChangeListener(LineChangeListener listener) {
    m_lineChangeListeners.push_back(std::move(listener));
}

void Tool::lineChanged(const std::string& reason) {
    for (const LineChangeListener& listener : m_lineChangeListeners) {
        listener(reason);
    }
}

void Tool::MsgBox(std::string text, MessageIcon icon, std::string title) {
    if (title.empty()) {
        title = ApplicationTitle;
    }
    m_messages.show(Message{std::move(text), icon, std::move(title)});
}

} // namespace kv7000
