/*
 * Opens, closes and configures the serial port in answer to the port controls, and keeps the
 * indicator in step with the outcome. Port choice, rate choice and the opening of a closed port
 * build the port's settings from state.CommRate. A changed port or rate is reported through
 * tool.lineChanged before the new value is stored. Setting state.CommReady is what lets Timer2's
 * ticks read again.
 */
#include "handlers/port_handlers.h"

#include "form/tool.h"
#include "input/line_settings.h"
#include "input/operator_numbers.h"
#include "monitor/wording.h"

namespace kv7000 {
namespace {

// The indicator after a port choice tells whether the chosen port is open: a port that could not
// be opened must not keep the green dot of the one before.
void showPortOpen(Tool& tool) {
    tool.window.indicator.raise(tool.MSComm1.PortOpen() ? IndicatorImage::imgConnected
                                                        : IndicatorImage::imgNotConnected);
}

} // namespace

void Combo1_Click(Tool& tool) {
    auto& port = tool.MSComm1;
    // Closing comes before the selection is read, so with nothing selected the handler returns
    // without reopening the port.
    if (port.PortOpen()) {
        port.setPortOpen(false);
    }
    const int index = tool.window.Combo1.selectedIndex();
    if (index < 0) {
        showPortOpen(tool);
        tool.MsgBox(translatable("core", "请选择端口"));
        return;
    }
    // List index 0 stands for port 1, so index 2 selects port 3. The comparison must precede
    // setCommPort, which overwrites the number compared.
    if (index + 1 != port.CommPort()) {
        tool.lineChanged(translatable("core", "已换端口"));
    }
    port.setCommPort(static_cast<std::int16_t>(index + 1));
    tool.state.CommNum = port.CommPort();
    port.setSettings(lineSettingsText(tool.state.CommRate));
    if (!port.PortOpen()) {
        port.setPortOpen(true);
        OpenOnComm(tool);
        tool.state.CommReady = true;
    }
    showPortOpen(tool);
}

void Combo2_Click(Tool& tool) {
    const auto value = numbers::parse(tool.window.Combo2.text());
    const auto rate = value ? numbers::toInt16(*value) : std::nullopt;
    if (!rate) {
        return;
    }
    if (*rate != tool.state.CommRate) {
        tool.lineChanged(translatable("core", "已换波特率"));
    }
    tool.state.CommRate = *rate;
    auto& port = tool.MSComm1;
    if (port.PortOpen()) {
        port.setPortOpen(false);
        port.setSettings(lineSettingsText(tool.state.CommRate));
        port.setPortOpen(true);
    } else {
        port.setSettings(lineSettingsText(tool.state.CommRate));
    }
}

void cmdCom_Click(Tool& tool) {
    auto& port = tool.MSComm1;
    auto& indicator = tool.window.indicator;
    bool ok = true;
    // A closed port first gets its settings; an open one is closed and reopened with those it has.
    // The connected mark goes up before the outcome is known, and the failure path replaces it.
    if (!port.PortOpen()) {
        ok = port.setSettings(lineSettingsText(tool.state.CommRate));
        if (ok) {
            indicator.raise(IndicatorImage::imgConnected);
        }
    } else {
        indicator.raise(IndicatorImage::imgConnected);
        ok = port.setPortOpen(false);
    }
    if (ok && port.setPortOpen(true)) {
        // Cyclic reading that a closed port held goes on with the port open again.
        tool.state.CommReady = true;
        return;
    }
    indicator.raise(IndicatorImage::imgNotConnected);
    tool.MsgBox(translatable("core", "串口已打开或被占用！"), MessageIcon::Warning,
                translatable("core", "出错提示"));
}

// Leaves Timer2 and CommReady alone: a later tick whose fields pass the checks finds the port
// closed, reports it and clears CommReady.
void Command1_Click(Tool& tool) {
    tool.window.indicator.raise(IndicatorImage::imgNotConnected);
    if (tool.MSComm1.PortOpen()) {
        tool.MSComm1.setPortOpen(false);
    }
}

void OpenOnComm(Tool& tool) {
    tool.MSComm1.setRThreshold(1);
    tool.MSComm1.setInputMode(1);
}

} // namespace kv7000
