#pragma once

namespace kv7000 {

class Tool;

// Start-up, once when the window is loaded: defaults, the baud list, the port prepared while
// closed, then COM1 chosen, which opens it through the port choice.
void Form_Load(Tool& tool);

} // namespace kv7000
