/*
 * Checks how texts are put together from patterns with numbered places, and how a translation gets
 * into them. The first part calls fill() directly. The second passes a small catalogue to the text
 * functions, which look up each pattern and then put the numbers into whatever came back.
 */
#include "line_bytes.h"
#include "monitor/exchange_text.h"
#include "monitor/wording.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace kv7000 {
namespace {

using testing::frame;

struct FillCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It delays the
    // call to fill() until the test runs.
    std::string (*filled)();
    const char* text;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, PutsEachArgumentInItsPlace) {
    EXPECT_EQ(GetParam().filled(), GetParam().text);
}

// Filling is a single pass over the pattern: an argument that itself reads %2 is inserted as it is
// and not replaced in turn. A percent sign without a number, or with a number that has no
// argument, stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Fill,
    ::testing::Values(FillCase{"InOrder",
                               [] {
                                   return fill("读 站%1 寄存器%2", {"1", "0"});
                               },
                               "读 站1 寄存器0"},
                      FillCase{"MovedByATranslation",
                               [] {
                                   return fill("%2 from station %1", {"1", "0"});
                               },
                               "0 from station 1"},
                      FillCase{"APercentSignThatIsNoPlace",
                               [] { return fill("水分 %1 %", {"12.34"}); }, "水分 12.34 %"},
                      FillCase{"AnArgumentIsNeverSearched",
                               [] {
                                   return fill("%1 and %2", {"%2", "x"});
                               },
                               "%2 and x"},
                      FillCase{"APlaceWithoutArgumentStays", [] { return fill("%1 %3", {"a"}); },
                               "a %3"}),
    [](const auto& row) { return std::string(row.param.name); });

// A presenter's catalogue of a few texts; the others stay as they are.
class FewTexts final : public Wording {
public:
    std::string translate(std::string_view context, std::string_view text) const override {
        // EXPECT and not ASSERT, as ASSERT returns without a value and would not compile in a
        // function that returns a string.
        EXPECT_EQ(context, "core");
        const auto found = m_texts.find(std::string(text));
        return found == m_texts.end() ? std::string(text) : found->second;
    }

private:
    // The keys are unfilled patterns and must match the core's texts exactly, places included; a
    // key that differs is simply not found and the original text is returned.
    std::map<std::string, std::string> m_texts{
        {"读 站%1 寄存器%2 起 %3 个", "read %3 registers from %2 at station %1"},
        {"水分 %1 %", "moisture %1 %"},
        {"异常 %1: %2", "exception %1: %2"},
        {"非法数据地址", "illegal data address"},
    };
};

// The exchange's words come in the catalogue's words, the numbers where the translation puts
// them; a text the catalogue lacks stays the core's own.
TEST(TranslatedWords, CarryTheirNumbersIntoTheTranslation) {
    const FewTexts catalogue;
    EXPECT_EQ(requestMeaning(frame("01 03 00 00 00 07"), catalogue),
              "read 7 registers from 0 at station 1");
    Exchange exception;
    exception.kind = ExchangeKind::Read;
    exception.request = frame("01 03 00 00 00 07");
    exception.reply = frame("01 83 02");
    exception.outcome = Outcome::Exception;
    exception.exceptionCode = 0x02;
    // Takes two lookups: the description of code 02 is translated by itself and then becomes %2 of
    // the translated exception pattern.
    EXPECT_EQ(statusText(exception, catalogue), "exception 02: illegal data address");
    Exchange answered;
    answered.kind = ExchangeKind::Read;
    answered.request = frame("01 03 00 00 00 02");
    answered.reply = frame("01 03 04 04 D2 13 88");
    answered.outcome = Outcome::Answered;
    // Each value is worded separately, so a translated part and an untranslated one can stand side
    // by side in one line.
    EXPECT_EQ(replyMeaning(answered, catalogue), "moisture 12.34 %, 电压 5.00 V");
}

} // namespace
} // namespace kv7000
