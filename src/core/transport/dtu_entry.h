#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv7000 {

// A port entry dtu:IDENTITY names the DTU that registers with IDENTITY at the listener.
bool isDtuEntry(std::string_view entry);
// The identity of a dtu: entry; nothing when the entry is not one or its identity cannot be one.
std::optional<std::string> dtuEntryIdentity(std::string_view entry);
std::string dtuEntryText(std::string_view identity);

} // namespace kv7000
