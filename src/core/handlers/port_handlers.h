#pragma once

namespace kv7000 {

class Tool;

// Port choice: closes the open port, selects the chosen COM port and opens it. Every step that
// fails is passed over silently, so a port that cannot be opened still leaves polling allowed.
void Combo1_Click(Tool& tool);
// Baud choice: stores the rate and, when the port is open, reopens it at that rate.
void Combo2_Click(Tool& tool);
// Open button: (re)opens the chosen port; a failure shows the red mark and a warning box.
void cmdCom_Click(Tool& tool);
// Close button.
void Command1_Click(Tool& tool);
// A receive event for every arriving byte, input as a byte array.
void OpenOnComm(Tool& tool);

} // namespace kv7000
