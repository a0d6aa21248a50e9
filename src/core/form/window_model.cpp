/*
 * Fills the port list and sets the starting texts of the controls.
 */
#include "form/window_model.h"

#include "input/port_numbering.h"

#include <string>
#include <vector>

namespace kv7000 {
namespace {

std::vector<std::string> portNames() {
    std::vector<std::string> names;
    for (int number = 1; number <= PortCount; ++number) {
        names.push_back(portName(number));
    }
    return names;
}

} // namespace

// The shown texts select nothing: selectedIndex() stays -1 and no click handler runs until an
// entry is chosen.
WindowModel::WindowModel()
    : Combo1(portNames(), "COM4")
    , Combo2({"9600", "19200"}, "9600") {
    for (auto& field : txtValue) {
        field.text = "0";
    }
    // The D/A output minimum row is never shown.
    txtValue[7].visible = false;
}

} // namespace kv7000
