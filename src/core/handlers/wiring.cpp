/*
 * Ties the names of the form's controls to the handlers they run and the window members they stand
 * for. A single table, built on first use, holds one Wire per control; lookups by name and kind
 * search it, and connectHandlers hooks its list and port entries up to a Tool. Buttons, the timer
 * and the load event are instead run on request through click, tick and load, which pass the
 * handler to tool.gate. connectHandlers has to come before load, because Form_Load opens the port
 * by selecting a list entry and relies on the connected click handler.
 */
#include "handlers/wiring.h"

#include "form/tool.h"
#include "handlers/address_commands.h"
#include "handlers/parameter_write.h"
#include "handlers/port_handlers.h"
#include "handlers/reading.h"
#include "handlers/receive_handler.h"
#include "handlers/startup.h"

#include <cstdint>

namespace kv7000 {
namespace {

Wire button(std::string name, Wire::Handler handler) {
    return Wire{std::move(name), WireKind::Button, std::move(handler), {}, {}, {}, {}};
}

Wire textField(std::string name, std::function<TextField*(WindowModel&)> field) {
    return Wire{std::move(name), WireKind::TextField, {}, {}, std::move(field), {}, {}};
}

// Keeps a pointer to member rather than an address, so the table belongs to no window: the lambda
// finds the label in whichever WindowModel it is given.
Wire label(std::string name, Label WindowModel::*member) {
    return Wire{std::move(name),
                WireKind::Label,
                {},
                {},
                {},
                [member](WindowModel& window) { return &(window.*member); },
                {}};
}

// Without onClick the handler stays empty, and connectHandlers then connects nothing for the list.
Wire list(std::string name, ListControl WindowModel::*member, Wire::Handler onClick = {}) {
    return Wire{std::move(name),
                WireKind::List,
                std::move(onClick),
                {},
                {},
                {},
                [member](WindowModel& window) { return &(window.*member); }};
}

Wire event(std::string name, WireKind kind, Wire::Handler handler) {
    return Wire{std::move(name), kind, std::move(handler), {}, {}, {}, {}};
}

Wire memberField(std::string name, TextField WindowModel::*member) {
    return textField(std::move(name), [member](WindowModel& window) { return &(window.*member); });
}

template <std::size_t N>
void addFieldArray(std::vector<Wire>& table, const std::string& name,
                   std::array<TextField, N> WindowModel::*member) {
    // Names carry the index in brackets, such as "txtSetID(0)". The lambda copies i, as it runs
    // long after the loop has ended.
    for (std::size_t i = 0; i < N; ++i) {
        table.push_back(
            textField(name + "(" + std::to_string(i) + ")",
                      [member, i](WindowModel& window) { return &(window.*member)[i]; }));
    }
}

std::vector<Wire> makeWiring() {
    std::vector<Wire> table = {
        button("cmdCom", cmdCom_Click),           button("Command1", Command1_Click),
        button("comDoOnce", comDoOnce_Click),     button("cmdOneM", cmdOneM_Click),
        button("cmdStopOnce", cmdStopOnce_Click), button("Command2", Command2_Click),
    };
    // Each lambda holds its own copy of index, so "cmdSet(3)" calls cmdSet_Click with 3.
    for (std::int16_t index = 0; index < SettingButtons; ++index) {
        table.push_back(button("cmdSet(" + std::to_string(index) + ")",
                               [index](Tool& tool) { cmdSet_Click(tool, index); }));
    }
    table.push_back(button("cmdChangeID", cmdChangeID_Click));
    table.push_back(button("cmdReadAdd", cmdReadAdd_Click));

    table.push_back(list("Combo1", &WindowModel::Combo1, Combo1_Click));
    table.push_back(list("Combo2", &WindowModel::Combo2, Combo2_Click));
    table.push_back(list("Combo3", &WindowModel::Combo3));
    table.push_back(list("Combo4", &WindowModel::Combo4));
    table.push_back(list("Combo5", &WindowModel::Combo5));

    table.push_back(memberField("txtStationID", &WindowModel::txtStationID));
    table.push_back(memberField("txtFunID", &WindowModel::txtFunID));
    table.push_back(memberField("txtStartID", &WindowModel::txtStartID));
    table.push_back(memberField("txtDataLength", &WindowModel::txtDataLength));
    table.push_back(memberField("txtTimerSet", &WindowModel::txtTimerSet));
    table.push_back(memberField("txtCommand", &WindowModel::txtCommand));
    table.push_back(memberField("txtState", &WindowModel::txtState));
    addFieldArray(table, "txtValue", &WindowModel::txtValue);
    addFieldArray(table, "txtSetID", &WindowModel::txtSetID);

    table.push_back(label("lblCounter", &WindowModel::lblCounter));
    table.push_back(label("lblErrCounter", &WindowModel::lblErrCounter));

    // Images get a name only. Their handler is empty and must not be called.
    for (const char* image : {"imgConnected", "ImgYellow", "imgNotConnected"}) {
        table.push_back(event(image, WireKind::Image, {}));
    }
    table.push_back(event("Timer2", WireKind::Timer, Timer2_Timer));
    table.push_back(event("Form", WireKind::Load, Form_Load));
    // The port's handler also takes the event code, so it goes into portEventHandler and the plain
    // handler stays empty.
    Wire port = event("MSComm1", WireKind::PortEvent, {});
    port.portEventHandler = MSComm1_OnComm;
    table.push_back(std::move(port));
    return table;
}

} // namespace

const std::vector<Wire>& wiring() {
    // Built once and const from then on, so the pointers, references and string views handed out
    // from it stay valid until the program's static objects are destroyed.
    static const std::vector<Wire> table = makeWiring();
    return table;
}

const Wire* findWire(std::string_view name, WireKind kind) {
    for (const Wire& wire : wiring()) {
        // Both must match: a button's name looked up as a text field gives nullptr.
        if (wire.kind == kind && wire.name == name) {
            return &wire;
        }
    }
    return nullptr;
}

// Names come in table order, which is the order of the push_back calls in makeWiring.
std::vector<std::string_view> wireNames(WireKind kind) {
    std::vector<std::string_view> names;
    for (const Wire& wire : wiring()) {
        if (wire.kind == kind) {
            names.push_back(wire.name);
        }
    }
    return names;
}

// The pointer leads into `window` and lives no longer than it does; an unknown name gives nullptr.
TextField* findTextField(WindowModel& window, std::string_view name) {
    const Wire* wire = findWire(name, WireKind::TextField);
    return wire != nullptr ? wire->textField(window) : nullptr;
}

Label* findLabel(WindowModel& window, std::string_view name) {
    const Wire* wire = findWire(name, WireKind::Label);
    return wire != nullptr ? wire->label(window) : nullptr;
}

ListControl* findList(WindowModel& window, std::string_view name) {
    const Wire* wire = findWire(name, WireKind::List);
    return wire != nullptr ? wire->list(window) : nullptr;
}

// The connected lambdas keep a reference to tool, which must therefore outlive any event they can
// still receive. The wire references are lasting, as they point into the static table.
void connectHandlers(Tool& tool) {
    for (const Wire& wire : wiring()) {
        if (wire.kind == WireKind::List && wire.handler) {
            // A list's handler is called directly, not through tool.gate.
            wire.list(tool.window)->setClickHandler([&tool, &wire] { wire.handler(tool); });
        }
        if (wire.kind == WireKind::PortEvent) {
            tool.MSComm1.setOnComm([&tool, &wire](int commEvent) {
                // The gate gets two callables: the full receive handler, and one that merely
                // counts the event.
                tool.gate.portEvent(
                    commEvent,
                    [&tool, &wire, commEvent] { wire.portEventHandler(tool, commEvent); },
                    [&tool] { countPortEvent(tool); });
            });
        }
    }
}

void load(Tool& tool) {
    // Dereferenced without a check because makeWiring adds "Form" unconditionally; renaming that
    // entry means changing this lookup too. The same holds for "Timer2" in tick.
    const Wire& wire = *findWire("Form", WireKind::Load);
    tool.gate.run([&tool, &wire] { wire.handler(tool); });
}

void tick(Tool& tool) {
    const Wire& wire = *findWire("Timer2", WireKind::Timer);
    tool.gate.run([&tool, &wire] { wire.handler(tool); });
}

// False means that no button has this name. True says that its handler was passed to the gate, not
// that the handler succeeded.
bool click(Tool& tool, std::string_view button) {
    const Wire* wire = findWire(button, WireKind::Button);
    if (wire == nullptr) {
        return false;
    }
    tool.gate.run([&tool, wire] { wire->handler(tool); });
    return true;
}

} // namespace kv7000
