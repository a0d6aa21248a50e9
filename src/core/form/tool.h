#pragma once

#include "form/event_gate.h"
#include "form/message_outlet.h"
#include "form/serial_port.h"
#include "form/tool_state.h"
#include "form/window_model.h"
#include "monitor/line_time.h"

#include <functional>
#include <string>

namespace kv7000 {

// The window frmMain as its handlers see it: the shared variables, the controls, the serial port
// and the message boxes. Every handler is a plain function over this object.
class Tool {
public:
    Tool(SerialPort& port, MessageOutlet& messages);
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // A modal box with an OK button; no title means the application's title.
    void MsgBox(std::string text, MessageIcon icon = MessageIcon::None, std::string title = {});

    ToolState state;
    WindowModel window;
    SerialPort& MSComm1;
    EventGate gate;
    // The time on the line; tests set a clock of their own.
    std::function<LineTime()> clock = LineClock::now;

private:
    MessageOutlet& m_messages;
};

} // namespace kv7000
