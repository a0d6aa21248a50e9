#pragma once

#include "monitor/exchange.h"
#include "monitor/wording.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv7000 {

// The texts below are in the window's words, translated by `wording` where a presenter shows
// another language.

// What a request asks: 读 站1 寄存器0 起 7 个, 改地址 1→17, 读地址, or a write with the setting's
// name and scaled value.
std::string requestMeaning(std::span<const std::uint8_t> request,
                           const Wording& wording = chineseWording());

// What the reply of an answered exchange, an exception or an upload says (register values, the
// echo, the address); empty when the outcome leaves nothing to read.
std::string replyMeaning(const Exchange& exchange, const Wording& wording = chineseWording());

// An ended exchange in a few words for the status bar: 回复 19 字节 · 31 ms, 无回复 (超时 250 ms).
std::string statusText(const Exchange& exchange, const Wording& wording = chineseWording());

// The outcome's name for CSV files and scripts: answered, exception, wrongstation, badcrc,
// cutshort, noreply, upload, noise, late.
std::string_view outcomeName(Outcome outcome);

// The outcome in the window's words (a text of the catalogue's context "core").
std::string_view outcomeWord(Outcome outcome);

} // namespace kv7000
