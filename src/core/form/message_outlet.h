#pragma once

#include "monitor/wording.h"

#include <string>
#include <string_view>

namespace kv7000 {

// Shown by every message box that has no title of its own. Message texts and titles are texts of
// the catalogue's context "core".
inline constexpr std::string_view ApplicationTitle =
    translatable("core", "带休眠功能KV7000系列传感器工具软件");

enum class MessageIcon { None, Warning };

struct Message {
    std::string text;
    MessageIcon icon = MessageIcon::None;
    std::string title;
    friend bool operator==(const Message&, const Message&) = default;
};

// Modal message boxes with an OK button only; show() returns once the operator acknowledged.
class MessageOutlet {
public:
    virtual ~MessageOutlet() = default;
    virtual void show(const Message& message) = 0;
};

} // namespace kv7000
