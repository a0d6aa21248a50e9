#pragma once

#include "form/message_outlet.h"

#include <functional>
#include <vector>

namespace kv7000::testing {

// Records every message box; `whileShown` runs while a box is open, as a nested event loop would.
class RecordingOutlet : public MessageOutlet {
public:
    void show(const Message& message) override {
        shown.push_back(message);
        if (whileShown) {
            whileShown(message);
        }
    }

    std::vector<Message> shown;
    std::function<void(const Message&)> whileShown;
};

} // namespace kv7000::testing
