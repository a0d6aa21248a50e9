/*
 * Checks the wiring table that ties control names to handlers and to fields of the window. The
 * first tests walk the table or look names up in a bare WindowModel, without a port. The WiredTool
 * tests then click buttons and raise port events on a started tool, to show that a name leads to
 * the right action.
 */
#include "handlers/parameter_write.h"
#include "handlers/wiring.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace kv7000::testing {
namespace {

TEST(Wiring, EveryNameIsUniqueWithinItsKind) {
    // The key is the pair of kind and name, so two kinds may share a name.
    std::set<std::pair<WireKind, std::string>> seen;
    for (const Wire& wire : wiring()) {
        EXPECT_TRUE(seen.emplace(wire.kind, wire.name).second) << wire.name;
    }
}

TEST(Wiring, EveryEntryReachesWhatItsKindNeeds) {
    WindowModel window;
    for (const Wire& wire : wiring()) {
        switch (wire.kind) {
        case WireKind::Button:
        case WireKind::Timer:
        case WireKind::Load:
            EXPECT_TRUE(wire.handler) << wire.name;
            break;
        case WireKind::PortEvent:
            EXPECT_TRUE(wire.portEventHandler) << wire.name;
            break;
        case WireKind::TextField:
            EXPECT_NE(wire.textField(window), nullptr) << wire.name;
            break;
        case WireKind::Label:
            EXPECT_NE(wire.label(window), nullptr) << wire.name;
            break;
        case WireKind::List:
            EXPECT_NE(wire.list(window), nullptr) << wire.name;
            break;
        case WireKind::Image:
            break;
        }
    }
}

// Compares addresses, not contents, since an entry bound to the wrong element of an array would
// hold equal text. Index 8 of txtValue and index 2 of txtSetID are the first ones past the end.
TEST(Wiring, ArraysReachEachElementAndNothingBeyond) {
    WindowModel window;
    EXPECT_EQ(findTextField(window, "txtValue(0)"), &window.txtValue[0]);
    EXPECT_EQ(findTextField(window, "txtValue(7)"), &window.txtValue[7]);
    EXPECT_EQ(findTextField(window, "txtSetID(1)"), &window.txtSetID[1]);
    for (const char* name :
         {"txtValue(8)", "txtValue", "txtValue(-1)", "txtSetID(2)", "lblCounter", "Combo1", ""}) {
        EXPECT_EQ(findTextField(window, name), nullptr) << name;
    }
    EXPECT_EQ(findLabel(window, "lblErrCounter"), &window.lblErrCounter);
    EXPECT_EQ(findList(window, "Combo5"), &window.Combo5);
    EXPECT_EQ(findList(window, "Combo6"), nullptr);
}

TEST(Wiring, OnlyThePortAndBaudListsHaveClickHandlers) {
    std::set<std::string> clickable;
    for (const Wire& wire : wiring()) {
        if (wire.kind == WireKind::List && wire.handler) {
            clickable.insert(wire.name);
        }
    }
    EXPECT_EQ(clickable, (std::set<std::string>{"Combo1", "Combo2"}));
}

class WiredTool : public StartedToolFixture {};

TEST_F(WiredTool, TheSetButtonsWriteTheirOwnRegister) {
    // Gives each field a number, so that no button has an empty input to refuse.
    for (auto& field : tool.window.txtValue) {
        field.text = "1";
    }
    for (int index = 0; index < SettingButtons; ++index) {
        port.written.clear();
        ASSERT_TRUE(click(tool, "cmdSet(" + std::to_string(index) + ")"));
        ASSERT_EQ(port.written.size(), 1U) << index;
        // Byte 3 of a Modbus write is the low byte of the register address: cmdSet(0) writes a
        // register ending in 01, cmdSet(1) one ending in 02.
        EXPECT_EQ(port.written[0][3], index + 1) << index;
    }
    EXPECT_FALSE(click(tool, "cmdSet(6)"));
}

TEST_F(WiredTool, ThePortEventReachesTheReceiveHandlerThroughTheGate) {
    port.raiseEvent(comm_event::DeviceLost);
    EXPECT_EQ(tool.state.RecvCount, 1);
    // Raised while the gate is busy, the event must still be counted once by the time run() has
    // returned.
    tool.gate.run([this] { port.raiseEvent(comm_event::DeviceLost); });
    EXPECT_EQ(tool.state.RecvCount, 2);
}

} // namespace
} // namespace kv7000::testing
