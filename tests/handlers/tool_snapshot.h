#pragma once

#include "form/tool.h"

#include <array>
#include <string>
#include <tuple>

namespace kv7000::testing {

// What a refused command must leave as it found it: every shared variable, the texts it reads or
// writes and the indicator's stacking. A tuple, so that a failure prints what changed.
inline auto snapshotOf(const Tool& tool) {
    const auto& s = tool.state;
    const auto& w = tool.window;
    std::array<std::string, 8> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = w.txtValue[i].text;
    }
    return std::make_tuple(s.CommNum, s.CommRate, s.HiByte, s.LoByte, s.CmdKind, s.ReplyLength,
                           s.CmdText, s.RecvCount, s.CommReady, values, w.txtSetID[0].text,
                           w.txtSetID[1].text, w.txtStationID.text, w.txtCommand.text,
                           w.txtState.text, w.indicator.stack());
}

// Leaves traces of an earlier read everywhere a command writes, so that a change shows.
inline void leaveEarlierRead(Tool& tool) {
    tool.state.CmdKind = cmd_kind::RegisterRead;
    tool.state.ReplyLength = 19;
    tool.state.CmdText = "01 03 00 00 00 07 04 08 ";
    tool.state.HiByte = 0x04;
    tool.state.LoByte = 0x08;
    tool.window.txtCommand.text = tool.state.CmdText;
    tool.window.txtState.text = " 01 03 0E 27 10";
    tool.window.indicator.raise(IndicatorImage::ImgYellow);
}

} // namespace kv7000::testing
