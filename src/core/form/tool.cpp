#include "form/tool.h"

namespace kv7000 {

Tool::Tool(SerialPort& port, MessageOutlet& messages)
    : MSComm1(port)
    , m_messages(messages) {}

void Tool::MsgBox(std::string text, MessageIcon icon, std::string title) {
    if (title.empty()) {
        title = ApplicationTitle;
    }
    m_messages.show(Message{std::move(text), icon, std::move(title)});
}

} // namespace kv7000
