// The English catalogue is complete: every text has an English translation with the same places
// for numbers and names, and every Chinese text of the core is marked for it.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// One catalogue entry, filled piece by piece as its elements are read; parts the file lacks stay
// empty.
struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // unfinished, vanished or obsolete; empty when finished
};

// A nonempty environment variable wins over the path built in, so another catalogue can be checked
// without a rebuild.
QString cataloguePath() {
    const QString given = qEnvironmentVariable("KV7000_CATALOGUE");
    return given.isEmpty() ? QStringLiteral(KV7000_CATALOGUE) : given;
}

// Reads the file as a stream: a context's name is remembered and copied into each message after
// it, and source and translation fill the newest message. On malformed XML the messages read so
// far are still returned, so callers must look at `error` first; on success it is left untouched.
std::vector<Message> readCatalogue(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    std::vector<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QStringLiteral("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QStringLiteral("message")) {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == QStringLiteral("source") && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == QStringLiteral("translation") && !messages.empty()) {
            // The attributes must be taken first, because readElementText() moves the reader on to
            // the end tag. Including child elements joins the text of nested tags, which would
            // otherwise be an error.
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            messages.back().translation =
                xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
    }
    return messages;
}

// Being a set, the result ignores order and repetition: "%1 of %2" and "%2: %1, %1" have the same
// places.
QSet<QString> placesOf(const QString& text) {
    static const QRegularExpression place(QStringLiteral("%[1-9]"));
    QSet<QString> places;
    for (const auto& match : place.globalMatch(text)) {
        places.insert(match.captured());
    }
    return places;
}

// Punctuation and full-width forms count as well as ideographs, so a full-width colon (U+FF1A)
// left in an English text is found.
bool isChinese(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool holdsChinese(const QString& text) {
    // UCS-4 gives whole code points, where iterating the QString would give halves of surrogate
    // pairs.
    for (const char32_t c : text.toUcs4()) {
        if (isChinese(c)) {
            return true;
        }
    }
    return false;
}

TEST(Catalogue, TranslatesEveryTextWithItsPlacesIntoEnglish) {
    QString error;
    const auto messages = readCatalogue(cataloguePath(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // An empty catalogue would otherwise pass, as the loop below would find no faults.
    ASSERT_FALSE(messages.empty());
    // Faults are gathered so that one run lists them all, with at most one per message: the first
    // check that fails hides the later ones.
    QStringList faults;
    for (const Message& message : messages) {
        const QString where =
            message.context + QStringLiteral(" \"") + message.source + QStringLiteral("\": ");
        if (!message.type.isEmpty()) {
            faults.append(where + message.type);
        } else if (message.translation.trimmed().isEmpty()) {
            faults.append(where + QStringLiteral("no translation"));
        } else if (placesOf(message.translation) != placesOf(message.source)) {
            faults.append(where + QStringLiteral("other places than the source's"));
        } else if (holdsChinese(message.translation)) {
            faults.append(where + QStringLiteral("Chinese left in the translation"));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The text before the literal that starts at `quote` on `line`, without trailing blanks.
std::string before(const std::string& line, std::size_t quote) {
    std::string head = line.substr(0, quote);
    while (!head.empty() && head.back() == ' ') {
        head.pop_back();
    }
    return head;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The length is compared first because the unsigned subtraction would wrap for a shorter text,
    // and compare() would throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The core is Chinese and cannot name Qt: each text it shows is marked for the catalogue, so that
// lupdate finds it and the window shows its translation.
TEST(CoreTexts, EveryChineseTextOfTheCoreIsMarkedForTheCatalogue) {
    // A small scanner walks each line on its own, so a marking call and its text must share a
    // line: a literal alone on the next line has nothing before it and is listed.
    std::vector<std::string> unmarked;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KV7000_CORE_FOLDER)) {
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            // Holds the index of the opening quote while inside a string literal, and npos outside
            // one.
            std::size_t quote = std::string::npos;
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Only outside a literal does this start a comment; slashes within quotes are
                // text.
                if (quote == std::string::npos && line.compare(i, 2, "//") == 0) {
                    break;
                }
                if (line[i] == '\\') {
                    // Skips the escaped character, so that \" does not end the literal.
                    ++i;
                } else if (line[i] == '\'' && quote == std::string::npos &&
                           (i == 0 || std::isalnum(static_cast<unsigned char>(line[i - 1])) == 0)) {
                    // A character literal; a quote after a digit separates digits.
                    i = std::min(line.find('\'', i + 2), line.size());
                } else if (line[i] == '"' && quote == std::string::npos) {
                    quote = i;
                } else if (line[i] == '"') {
                    const QString text =
                        QString::fromStdString(line.substr(quote + 1, i - quote - 1));
                    // In `translatable("core", "文")` the text before the second literal, once its
                    // blank is dropped, ends with the expected mark. The "core" literal itself
                    // holds no Chinese and passes.
                    const std::string head = before(line, quote);
                    if (holdsChinese(text) && !endsWith(head, "translatable(\"core\",") &&
                        !endsWith(head, "translate(\"core\",")) {
                        unmarked.push_back(entry.path().string() + ":" + std::to_string(number) +
                                           ": " + line);
                    }
                    // Back outside, so further literals on the same line are checked too.
                    quote = std::string::npos;
                }
            }
        }
    }
    std::string list;
    for (const std::string& place : unmarked) {
        list += place + "\n";
    }
    EXPECT_TRUE(unmarked.empty()) << list;
}

} // namespace
