// Scripts speak the language of --lang: the message lines and what print shows of the window.
// Chinese, the product's own, unless English is asked for; any other language is refused.

#include "tool_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace kv7000::testing {
namespace {

// A refused field, the parity list, and a read that is answered.
const QString LanguageScript =
    QStringLiteral("type txtFunID x3\nclick comDoOnce\nprint Combo3\n"
                   "type txtFunID 3\nclick comDoOnce\nwait 400\nprint status\n");

// One run of LanguageScript under the given options. message and parity are compared as whole
// output lines, status only as the beginning of its line; name becomes the last part of the test's
// name.
struct LanguageCase {
    const char* name;
    QStringList options;
    const char* message;
    const char* parity;
    const char* status;
};

class ScriptLanguage : public ::testing::TestWithParam<LanguageCase> {};

// The refused click prints its message box by itself, without a print action, so two print actions
// give three lines: the message, the parity entry, the status. A message box does not stop the
// script: the same field is then set to 3 and the read goes through, and the exit code stays 0.
TEST_P(ScriptLanguage, MessagesAndWindowTextsFollowTheLanguage) {
    QStringList arguments = GetParam().options;
    arguments << QStringLiteral("--virtual-sensor") << QStringLiteral("--script")
              << QStringLiteral("-");
    const auto result = runProcess(toolPath, arguments, LanguageScript);
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.lines();
    ASSERT_EQ(lines.size(), 3) << result.out.toStdString();
    EXPECT_EQ(lines[0].toStdString(), GetParam().message);
    EXPECT_EQ(lines[1].toStdString(), GetParam().parity);
    // The 19 bytes in the status are a reply of seven registers: 3 leading bytes, 7 × 2 data bytes
    // and 2 of checksum. What follows the separator is left unchecked.
    EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8(GetParam().status)))
        << lines[2].toStdString();
}

// The first row passes no --lang at all and expects the same texts as "zh", which pins Chinese as
// the default.
INSTANTIATE_TEST_SUITE_P(
    Languages, ScriptLanguage,
    ::testing::Values(
        LanguageCase{"ChineseUnlessAsked",
                     {},
                     "message: 你输入的功能码格式有误! | title: 带休眠功能KV7000系列传感器工具软件 "
                     "| icon: none",
                     "Combo3=无校验",
                     "status=回复 19 字节 · "},
        LanguageCase{"Chinese",
                     {"--lang", "zh"},
                     "message: 你输入的功能码格式有误! | title: 带休眠功能KV7000系列传感器工具软件 "
                     "| icon: none",
                     "Combo3=无校验",
                     "status=回复 19 字节 · "},
        LanguageCase{"English",
                     {"--lang", "en"},
                     "message: The function code you entered is not valid! | title: KV7000 Series "
                     "Sensor Tool (Sleep Mode) | icon: none",
                     "Combo3=None",
                     "status=Reply 19 bytes · "}),
    [](const auto& row) { return std::string(row.param.name); });

// The script would print one line if it ran, so the empty standard output shows that the language
// is refused before any action is carried out.
TEST(Language, AnyOtherThanChineseOrEnglishIsRefused) {
    const auto result = runProcess(toolPath, {"--lang", "fr", "--virtual-sensor", "--script", "-"},
                                   "print Combo3\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.toStdString(), "--lang needs zh or en, not 'fr'\n");
    EXPECT_TRUE(result.out.isEmpty());
}

// The commas at both ends of meaning are part of the text looked for, so it has to fill a whole
// column of the row and not just occur somewhere in it.
struct LogLanguageCase {
    const char* name;
    QStringList options;
    const char* meaning;
};

class LogLanguage : public ::testing::TestWithParam<LogLanguageCase> {};

TEST_P(LogLanguage, TheExchangeLogSaysTheMeaningInTheToolsLanguage) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("traffic.csv"));
    // The wait gives the sensor time to answer before the script ends: the meaning looked for
    // holds the address from the reply, not just the request.
    const auto result = runProcess(
        toolPath,
        GetParam().options + QStringList{"--virtual-sensor", "--log", log, "--script", "-"},
        "click cmdReadAdd\nwait 400\n");
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The header and one row: a request and its reply share a single row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].contains(QString::fromUtf8(GetParam().meaning))) << rows[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LogLanguage,
    ::testing::Values(LogLanguageCase{"Chinese", {}, ",读地址 → 地址 1,"},
                      LogLanguageCase{"English", {"--lang", "en"}, ",Read address → address 1,"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
