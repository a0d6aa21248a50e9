#pragma once

#include "monitor/wording.h"

#include <QString>
#include <string_view>

namespace kv7000 {

// The core's texts as the window shows them: through the translator the program installed, from
// the catalogue's context "core" (the Chinese text itself when none is installed).
class QtWording final : public Wording {
public:
    std::string translate(std::string_view context, std::string_view text) const override;
};

const Wording& qtWording();

// A text of the core (a message, a title, a word of the monitor), as the window shows it.
QString coreText(std::string_view text);

} // namespace kv7000
