#pragma once

namespace kv7000 {

class Tool;

// Single read of the registers the Modbus fields describe.
void comDoOnce_Click(Tool& tool);
// Start of cyclic reading on Timer2.
void cmdOneM_Click(Tool& tool);
// Polling step: one tick of Timer2.
void Timer2_Timer(Tool& tool);
// Stop of cyclic reading.
void cmdStopOnce_Click(Tool& tool);
// Listen mode: sends nothing, decodes the frames the sensor uploads by itself.
void Command2_Click(Tool& tool);

} // namespace kv7000
