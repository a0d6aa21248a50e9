#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kv7000 {

class Tool;

using ButtonHandler = std::function<void(Tool&)>;

// The click handler of a button by its control name ("comDoOnce", "cmdSet(3)", ...); nothing
// for a name that is not a button of the window.
const ButtonHandler* findButtonHandler(std::string_view control);

// Every button name, in the window's order.
std::vector<std::string_view> buttonNames();

} // namespace kv7000
