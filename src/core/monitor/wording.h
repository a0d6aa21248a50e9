#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kv7000 {

// Marks a text of the core that a person reads. The core keeps its Chinese text; a presenter in
// another language shows the text's translation from the catalogue's `context`, which is "core"
// for every text of the core. lupdate reads the mark as QT_TRANSLATE_NOOP.
constexpr const char* translatable(const char* /*context*/, const char* text) {
    return text;
}

// How the core's texts reach a person: as the core writes them, or translated by a presenter.
// lupdate takes every translate("core", "...") call of the core into the catalogue.
class Wording {
public:
    virtual ~Wording() = default;
    // The shown form of a text of the catalogue's `context`.
    virtual std::string translate(std::string_view context, std::string_view text) const = 0;
};

// The core's own words: every text as it is written.
const Wording& chineseWording();

// `pattern` with each of %1 to %9 replaced by that argument. Translations may move the places, so
// numbers and names go in after a pattern is translated; an argument's own text is never searched.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace kv7000
