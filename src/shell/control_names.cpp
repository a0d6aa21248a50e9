/*
 * Finds the text fields, labels and lists of a window model by name. Plain names are compared one
 * by one, while names of array elements such as "txtSetID(1)" are split into array name and index
 * and checked against the array's size. The pointers returned lead into the model passed in, so
 * they hold only while it lives, and an unknown name gives null.
 */
#include "shell/control_names.h"

#include <charconv>
#include <optional>

namespace kv7000 {
namespace {

// Splits "name(i)" into the name and the index; nothing for a name without one.
std::optional<std::size_t> elementIndex(std::string_view name, std::string_view arrayName) {
    // The 3 stands for two brackets and at least one digit. This test comes first so that the
    // characters looked at next exist: "txtValue(2)" has 11 characters, exactly 8 + 3.
    if (name.size() < arrayName.size() + 3 || name.substr(0, arrayName.size()) != arrayName ||
        name[arrayName.size()] != '(' || name.back() != ')') {
        return std::nullopt;
    }
    // For "txtValue(2)" this takes 11 - 8 - 2 = 1 character from position 9, the "2".
    const auto digits = name.substr(arrayName.size() + 1, name.size() - arrayName.size() - 2);
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Parsing must use up all the text: "2x" stops early, "-1" is no unsigned number and a huge
    // number is out of range, so each gives nothing.
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return index;
}

template <std::size_t N>
TextField* element(std::array<TextField, N>& fields, std::string_view name,
                   std::string_view arrayName) {
    const auto index = elementIndex(name, arrayName);
    // The index is compared with N before use, so a well-formed name past the end of the array
    // gives null.
    return index && *index < N ? &fields[*index] : nullptr;
}

} // namespace

TextField* findTextField(WindowModel& window, std::string_view name) {
    if (name == "txtStationID") {
        return &window.txtStationID;
    }
    if (name == "txtFunID") {
        return &window.txtFunID;
    }
    if (name == "txtStartID") {
        return &window.txtStartID;
    }
    if (name == "txtDataLength") {
        return &window.txtDataLength;
    }
    if (name == "txtTimerSet") {
        return &window.txtTimerSet;
    }
    if (name == "txtCommand") {
        return &window.txtCommand;
    }
    if (name == "txtState") {
        return &window.txtState;
    }
    if (auto* field = element(window.txtValue, name, "txtValue")) {
        return field;
    }
    return element(window.txtSetID, name, "txtSetID");
}

Label* findLabel(WindowModel& window, std::string_view name) {
    if (name == "lblCounter") {
        return &window.lblCounter;
    }
    if (name == "lblErrCounter") {
        return &window.lblErrCounter;
    }
    return nullptr;
}

ListControl* findList(WindowModel& window, std::string_view name) {
    if (name == "Combo1") {
        return &window.Combo1;
    }
    if (name == "Combo2") {
        return &window.Combo2;
    }
    if (name == "Combo3") {
        return &window.Combo3;
    }
    if (name == "Combo4") {
        return &window.Combo4;
    }
    if (name == "Combo5") {
        return &window.Combo5;
    }
    return nullptr;
}

// Each name here must be one that findTextField accepts, so a new field has to be added in both
// places.
std::vector<std::string> textFieldNames() {
    std::vector<std::string> names = {"txtStationID", "txtFunID",   "txtStartID", "txtDataLength",
                                      "txtTimerSet",  "txtCommand", "txtState"};
    for (int i = 0; i < 8; ++i) {
        names.push_back("txtValue(" + std::to_string(i) + ")");
    }
    names.push_back("txtSetID(0)");
    names.push_back("txtSetID(1)");
    return names;
}

} // namespace kv7000
