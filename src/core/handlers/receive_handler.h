#pragma once

namespace kv7000 {

class Tool;

// The port's OnComm event: counts every event; for a receive event takes all waiting bytes and
// shows them, and when they begin with a valid reply to the pending request decodes it by
// CmdKind and shows the green dot.
void MSComm1_OnComm(Tool& tool, int commEvent);
// What the handler does with every event first: counts it in RecvCount and lblErrCounter.
void countPortEvent(Tool& tool);

} // namespace kv7000
