#pragma once

#include "form/window_model.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv7000 {

class Tool;

enum class WireKind { Button, List, TextField, Label, Image, Timer, PortEvent, Load };

// One control or event of the window: its name, what kind it is, the handler its event runs and
// where its content lives in the window model. This table is the only place that joins names to
// controls and handlers; the presenter, the timer driver and operator scripts all go through it.
struct Wire {
    using Handler = std::function<void(Tool&)>;
    using PortEventHandler = std::function<void(Tool&, int commEvent)>;

    std::string name;
    WireKind kind;
    Handler handler;                   // buttons, the clickable lists, the timer and the load
    PortEventHandler portEventHandler; // the port event only
    std::function<TextField*(WindowModel&)> textField;
    std::function<Label*(WindowModel&)> label;
    std::function<ListControl*(WindowModel&)> list;
};

// Every control and event, in the window's order.
const std::vector<Wire>& wiring();

// The entry of that name and kind; nothing when the window has none.
const Wire* findWire(std::string_view name, WireKind kind);
// The names of every entry of a kind, in the window's order.
std::vector<std::string_view> wireNames(WireKind kind);

TextField* findTextField(WindowModel& window, std::string_view name);
Label* findLabel(WindowModel& window, std::string_view name);
ListControl* findList(WindowModel& window, std::string_view name);

// Joins the tool's lists and its port to their handlers: selecting an entry of the port or baud
// list runs its click handler, and every port event reaches the receive handler through the gate.
void connectHandlers(Tool& tool);

// The window's load and a tick of Timer2, through the gate.
void load(Tool& tool);
void tick(Tool& tool);
// Clicks the button of that name through the gate; false when the window has no such button.
bool click(Tool& tool, std::string_view button);

} // namespace kv7000
