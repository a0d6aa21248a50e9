/*
 * Puts the window, the state and the port into their starting condition. The order matters:
 * selecting a list entry runs that list's click handler, which already uses the state and the
 * port.
 */
#include "handlers/startup.h"

#include "form/tool.h"
#include "input/line_settings.h"

#include <string>

namespace kv7000 {
namespace {

// Selects the first of the first 24 entries whose text is `text`, running the list's handler.
void selectEntry(ListControl& list, const std::string& text) {
    const auto& entries = list.entries();
    for (std::size_t i = 0; i < 24 && i < entries.size(); ++i) {
        if (entries[i] == text) {
            list.setSelectedIndex(static_cast<int>(i));
            return;
        }
    }
}

} // namespace

void Form_Load(Tool& tool) {
    auto& window = tool.window;
    auto& state = tool.state;
    auto& port = tool.MSComm1;

    window.txtStationID.text = "1";
    window.Combo2.clear();
    for (const char* rate : {"2400", "4800", "9600", "19200"}) {
        window.Combo2.addItem(rate);
    }
    state.CommNum = 1;
    window.txtDataLength.text = "7";
    // Stored before the entry is selected, so that Combo2_Click finds the same rate and reports no
    // line change.
    state.CommRate = 9600;
    selectEntry(window.Combo2, "9600");

    port.setCommPort(1);
    port.setInputMode(1);
    port.setInputLen(0);
    port.setInBufferCount(0);
    port.setOutBufferCount(0);
    port.setSThreshold(0);
    port.setRThreshold(1);
    port.setSettings(lineSettingsText(state.CommRate));

    selectEntry(window.Combo1, "COM" + std::to_string(state.CommNum));
    // Set here as well, since without a COM1 entry no port choice runs.
    state.CommReady = true;
}

} // namespace kv7000
