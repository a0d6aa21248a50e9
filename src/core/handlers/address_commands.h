#pragma once

#include <cstdint>

namespace kv7000 {

class Tool;

// Changes the address of the sensor reached under txtSetID(0) to txtSetID(1).
void cmdChangeID_Click(Tool& tool);
// Asks the connected sensor for its address.
void cmdReadAdd_Click(Tool& tool);

// The requests of the two buttons, for addresses already checked; whether the request went out.
// `toListeners` false keeps the request from the request listeners (the wake queue).
bool sendAddressChange(Tool& tool, std::uint8_t presentAddress, std::uint8_t newAddress);
bool sendAddressRead(Tool& tool, bool toListeners = true);

} // namespace kv7000
