#include "shell/window_model.h"

#include <string>
#include <vector>

namespace kv7000 {
namespace {

std::vector<std::string> portNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= 25; ++n) {
        names.push_back("COM" + std::to_string(n));
    }
    return names;
}

} // namespace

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
