#pragma once

#include "fake_serial_port.h"
#include "form/message_outlet.h"
#include "form/tool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kv7000::fuzzing {

// Counts the message boxes and checks that none is empty.
class CountingOutlet : public MessageOutlet {
public:
    void show(const Message& message) override {
        if (message.text.empty()) {
            std::abort();
        }
        ++shown;
    }
    int shown = 0;
};

// Stops the run when a property a target checks does not hold, so that libFuzzer keeps the input.
inline void requireAt(bool holds, const char* file, int line) {
    if (!holds) {
        std::fprintf(stderr, "property broken at %s:%d\n", file, line);
        std::abort();
    }
}

} // namespace kv7000::fuzzing

// Where the property is written, for the report of a broken one.
#define REQUIRE(holds) ::kv7000::fuzzing::requireAt((holds), __FILE__, __LINE__)
