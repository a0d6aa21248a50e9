/*
 * Checks the Chinese text for each Modbus exception code from a table, including codes that fall
 * back to the text for an unknown exception.
 */
#include "monitor/exception_meaning.h"

#include <gtest/gtest.h>
#include <string>

namespace kv7000 {
namespace {

struct MeaningCase {
    std::uint8_t code;
    const char* meaning;
};

// The fallback is tried in the gaps at 07 and 09 as well as at 00, 0C and FF.
const MeaningCase meaningCases[] = {
    {0x01, "非法功能"},
    {0x02, "非法数据地址"},
    {0x03, "非法数据值"},
    {0x04, "从站设备故障"},
    {0x05, "确认"},
    {0x06, "从站设备忙"},
    {0x07, "未知异常"},
    {0x08, "存储奇偶性差错"},
    {0x09, "未知异常"},
    {0x0A, "不可用网关路径"},
    {0x0B, "网关目标设备响应失败"},
    {0x00, "未知异常"},
    {0x0C, "未知异常"},
    {0xFF, "未知异常"},
};

class ExceptionMeaning : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(ExceptionMeaning, StandardMeaningOrUnknown) {
    EXPECT_EQ(exceptionMeaning(GetParam().code), GetParam().meaning);
}

// Names use the decimal value: 0x0A becomes Code10.
INSTANTIATE_TEST_SUITE_P(Codes, ExceptionMeaning, ::testing::ValuesIn(meaningCases),
                         [](const auto& row) { return "Code" + std::to_string(row.param.code); });

} // namespace
} // namespace kv7000
