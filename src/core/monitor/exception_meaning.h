#pragma once

#include <cstdint>
#include <string_view>

namespace kv7000 {

// The standard meaning of a Modbus exception code, in the window's words (a text of the catalogue's
// context "core"); 未知异常 for codes without one.
std::string_view exceptionMeaning(std::uint8_t code);

} // namespace kv7000
