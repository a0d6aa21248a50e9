#pragma once

#include <cstdint>

namespace kv7000 {

class Tool;

// The set buttons cmdSet(0) to cmdSet(5): writes the value of txtValue(index + 2).
void cmdSet_Click(Tool& tool, std::int16_t index);

} // namespace kv7000
