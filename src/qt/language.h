#pragma once

#include <QString>
#include <optional>

namespace kv7000 {

// The window's texts are Chinese, the product's own; English comes from the catalogue compiled
// into the program. The system's language does not choose: the operator does.
enum class Language { Chinese, English };

// "zh" or "en"; nothing for any other text.
std::optional<Language> languageFromCode(const QString& code);
QString languageCode(Language language);

// Shows the program's texts in `language` from now on: installs the English catalogue on the
// application, or nothing for Chinese. Call it before any window is built. False when the
// catalogue cannot be loaded; the program then stays Chinese.
bool useLanguage(Language language);
Language languageInUse();

} // namespace kv7000
