/*
 * Wires the lists and the port to their handlers and passes messages on to the outlet.
 */
#include "shell/tool.h"

#include "replies/receive_handler.h"
#include "serial/port_handlers.h"

namespace kv7000 {

Tool::Tool(SerialPort& port, MessageOutlet& messages)
    : MSComm1(port)
    , m_messages(messages) {
    // These callbacks keep this, so the Tool must stay at its address while they can be called.
    window.Combo1.setClickHandler([this] { Combo1_Click(*this); });
    window.Combo2.setClickHandler([this] { Combo2_Click(*this); });
    MSComm1.setOnComm([this](int commEvent) {
        gate.portEvent([this, commEvent] { MSComm1_OnComm(*this, commEvent); });
    });
}

void Tool::MsgBox(std::string text, MessageIcon icon, std::string title) {
    // An empty title is replaced by ApplicationTitle.
    if (title.empty()) {
        title = ApplicationTitle;
    }
    m_messages.show(Message{std::move(text), icon, std::move(title)});
}

} // namespace kv7000
