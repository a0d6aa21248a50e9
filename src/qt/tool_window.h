#pragma once

#include "form/tool.h"
#include "qt/main_window.h"
#include "qt/qt_message_outlet.h"
#include "qt/timer2_driver.h"
#include "qt/window_binder.h"

namespace kv7000 {

class QtSerialPort;

// The tool with its window: the main window, its message boxes, the tool over the given port,
// the binder between them and the driver of Timer2. After every handler the window shows the
// model and the timer follows it.
class ToolWindow {
public:
    explicit ToolWindow(QtSerialPort& port);
    ~ToolWindow();
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    // The window's load: start-up, run once before the window is shown.
    void load();

    MainWindow& window() { return m_window; }
    Tool& tool() { return m_tool; }

private:
    MainWindow m_window;
    QtMessageOutlet m_messages;
    Tool m_tool;
    WindowBinder m_binder;
    Timer2Driver m_timer;
};

} // namespace kv7000
