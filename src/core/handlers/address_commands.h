#pragma once

namespace kv7000 {

class Tool;

// Changes the address of the sensor reached under txtSetID(0) to txtSetID(1).
void cmdChangeID_Click(Tool& tool);
// Asks the connected sensor for its address.
void cmdReadAdd_Click(Tool& tool);

} // namespace kv7000
