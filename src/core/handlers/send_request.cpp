#include "handlers/send_request.h"

#include "form/tool.h"
#include "protocol/hex_text.h"

namespace kv7000 {
namespace {

constexpr int EmptyBuffer = 0;
constexpr int TakeAllWaiting = 0;
constexpr int ByteArrayInput = 1;
constexpr int NoReceiveEvents = 0;

} // namespace

bool sendRequest(Tool& tool, RequestFrame frame, const AwaitedReply& reply) {
    auto& state = tool.state;
    auto& port = tool.MSComm1;
    const std::uint16_t crc = closeFrame(frame);
    // The operator's request is held back while another is on the wire: it goes out later as if
    // sent now, and the form meanwhile keeps awaiting the reply on its way.
    if (reply.toListeners && port.PortOpen() &&
        tool.holdRequest(SentRequest{{frame.begin(), frame.end()},
                                     reply.cmdKind,
                                     reply.replyLength,
                                     reply.receiveThreshold,
                                     frameText(frame)})) {
        return true;
    }
    state.CmdKind = reply.cmdKind;
    tool.window.txtState.text.clear();

    // Whatever arrived late for an earlier request must not pass for this one's reply, and no
    // receive event may come before the request is out.
    port.setInBufferCount(EmptyBuffer);
    port.setInputLen(TakeAllWaiting);
    port.setInputMode(ByteArrayInput);
    port.setRThreshold(NoReceiveEvents);

    state.keepCrc(crc);
    state.pendingRequest.assign(frame.begin(), frame.end());
    state.readReplyDue.reset();
    state.ReplyLength = reply.replyLength;
    state.CmdText = frameText(frame);
    port.setRThreshold(reply.receiveThreshold);
    tool.window.txtCommand.text = state.CmdText;

    if (!port.PortOpen()) {
        tool.window.indicator.raise(IndicatorImage::imgNotConnected);
        return false;
    }
    tool.window.indicator.raise(IndicatorImage::imgConnected);
    if (!port.Output(frame)) {
        return false;
    }
    if (reply.toListeners) {
        tool.requestSent(SentRequest{{frame.begin(), frame.end()},
                                     state.CmdKind,
                                     state.ReplyLength,
                                     reply.receiveThreshold,
                                     state.CmdText});
    }
    return true;
}

} // namespace kv7000
