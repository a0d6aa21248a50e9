#pragma once

#include "protocol/request_frame.h"

#include <cstdint>

namespace kv7000 {

class Tool;

// What the tool awaits once an 8-byte request is out.
struct AwaitedReply {
    std::int16_t cmdKind = 0;     // the code the receive handler decodes the reply by
    std::int16_t replyLength = 0; // the reply's length in bytes
    int receiveThreshold = 0;     // bytes that must wait before the receive event comes
    // False for a check of the tool's own (is an address taken, has a sensor come), which the
    // request listeners (the wake queue) do not take.
    bool toListeners = true;
};

// Sends a request whose bytes 0 to 5 are filled. Records the awaited reply, empties the reply
// display, prepares the port, adds the CRC, shows the frame text and sets the receive threshold;
// then, with the port open, raises the green dot and writes the 8 bytes, else raises the red mark
// and sends nothing. Whether the request went out.
bool sendRequest(Tool& tool, RequestFrame frame, const AwaitedReply& reply);

} // namespace kv7000
