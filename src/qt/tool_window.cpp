#include "qt/tool_window.h"

#include "handlers/wiring.h"
#include "qt/qt_serial_port.h"

namespace kv7000 {

ToolWindow::ToolWindow(QtSerialPort& port)
    : m_messages(&m_window)
    , m_tool(port, m_messages)
    , m_binder(m_tool, m_window, port.portMap())
    , m_timer(m_tool) {
    connectHandlers(m_tool);
    m_tool.gate.setAfterHandlers([this] {
        m_binder.refresh();
        m_timer.sync();
    });
    m_messages.setBeforeShow([this] { m_binder.refresh(); });
    m_binder.refresh();
}

ToolWindow::~ToolWindow() {
    // The port may outlive the window; its events must not reach a tool that is gone.
    m_tool.MSComm1.setOnComm({});
}

void ToolWindow::load() {
    kv7000::load(m_tool);
}

} // namespace kv7000
