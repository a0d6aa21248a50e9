/*
 * Ties the button names to their click handlers in one fixed table, which both the lookup by name
 * and the list of names walk through, so the two cannot disagree.
 */
#include "shell/event_map.h"

#include "commands/address_commands.h"
#include "commands/parameter_write.h"
#include "commands/reading.h"
#include "serial/port_handlers.h"

#include <array>
#include <utility>

namespace kv7000 {
namespace {

using Entry = std::pair<std::string_view, ButtonHandler>;

// The table is built at the first call and lasts until the program ends, which keeps handed-out
// handler pointers valid. Its size is part of the type and must grow with a new button.
const std::array<Entry, 14>& buttons() {
    static const std::array<Entry, 14> table = {{
        {"cmdCom", cmdCom_Click},
        {"Command1", Command1_Click},
        {"comDoOnce", comDoOnce_Click},
        {"cmdOneM", cmdOneM_Click},
        {"cmdStopOnce", cmdStopOnce_Click},
        {"Command2", Command2_Click},
        {"cmdSet(0)", [](Tool& tool) { cmdSet_Click(tool, 0); }},
        {"cmdSet(1)", [](Tool& tool) { cmdSet_Click(tool, 1); }},
        {"cmdSet(2)", [](Tool& tool) { cmdSet_Click(tool, 2); }},
        {"cmdSet(3)", [](Tool& tool) { cmdSet_Click(tool, 3); }},
        {"cmdSet(4)", [](Tool& tool) { cmdSet_Click(tool, 4); }},
        {"cmdSet(5)", [](Tool& tool) { cmdSet_Click(tool, 5); }},
        {"cmdChangeID", cmdChangeID_Click},
        {"cmdReadAdd", cmdReadAdd_Click},
    }};
    return table;
}

} // namespace

const ButtonHandler* findButtonHandler(std::string_view control) {
    // Bound by reference, because the address of a copied handler would dangle after the return.
    for (const auto& [name, handler] : buttons()) {
        if (name == control) {
            return &handler;
        }
    }
    // Names must match exactly, index included: "cmdSet(6)" ends here.
    return nullptr;
}

std::vector<std::string_view> buttonNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : buttons()) {
        names.push_back(entry.first);
    }
    return names;
}

} // namespace kv7000
