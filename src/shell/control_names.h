#pragma once

#include "shell/window_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv7000 {

// Controls looked up by the names the window gives them, e.g. "txtValue(2)" or "lblCounter":
// operator scripts and the presenter address the window model through these.
TextField* findTextField(WindowModel& window, std::string_view name);
Label* findLabel(WindowModel& window, std::string_view name);
ListControl* findList(WindowModel& window, std::string_view name);

// Every text field name, in the window's order.
std::vector<std::string> textFieldNames();

} // namespace kv7000
