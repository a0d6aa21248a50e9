/*
 * Supplies the default wording, which returns each text unchanged, and puts arguments into a
 * pattern's numbered places in one left-to-right pass.
 */
#include "monitor/wording.h"

namespace kv7000 {
namespace {

class ChineseWording final : public Wording {
public:
    std::string translate(std::string_view, std::string_view text) const override {
        return std::string(text);
    }
};

} // namespace

const Wording& chineseWording() {
    static const ChineseWording wording;
    return wording;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A % without a digit 1 to 9 after it is ordinary text, and so is a place without an
        // argument: %3 with two arguments stays %3.
        const bool place =
            c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9';
        const auto index = place ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
        if (place && index < arguments.size()) {
            text += *(arguments.begin() + index);
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace kv7000
