#pragma once

#include "fake_serial_port.h"
#include "form/tool.h"
#include "recording_outlet.h"
#include "tool_fixture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::testing {

struct AwaitedReply {
    std::int16_t cmdKind;
    std::int16_t replyLength;
    int receiveThreshold;
};

// What an 8-byte request leaves once it went out on an open port: the frame on the wire and, with
// a blank after every byte, in the window; the reply it awaits; an empty reply display and the
// green dot; no message.
inline void expectSent(const Tool& tool, const FakeSerialPort& port,
                       const RecordingOutlet& messages, const std::string& frame,
                       const AwaitedReply& awaited) {
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(port.written, std::vector<std::vector<std::uint8_t>>{bytesOf(frame)});
    EXPECT_EQ(tool.window.txtCommand.text, frame + " ");
    EXPECT_EQ(tool.state.CmdText, frame + " ");
    EXPECT_EQ(tool.state.CmdKind, awaited.cmdKind);
    EXPECT_EQ(tool.state.ReplyLength, awaited.replyLength);
    EXPECT_EQ(port.RThreshold(), awaited.receiveThreshold);
    EXPECT_EQ(tool.window.txtState.text, "");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

} // namespace kv7000::testing
