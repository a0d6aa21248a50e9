/*
 * Maps an exception code to a fixed text by a plain switch, each text passing through translatable
 * with the context "core".
 */
#include "monitor/exception_meaning.h"

#include "monitor/wording.h"

namespace kv7000 {

std::string_view exceptionMeaning(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return translatable("core", "非法功能");
    case 0x02:
        return translatable("core", "非法数据地址");
    case 0x03:
        return translatable("core", "非法数据值");
    case 0x04:
        return translatable("core", "从站设备故障");
    case 0x05:
        return translatable("core", "确认");
    case 0x06:
        return translatable("core", "从站设备忙");
    case 0x08:
        return translatable("core", "存储奇偶性差错");
    case 0x0A:
        return translatable("core", "不可用网关路径");
    case 0x0B:
        return translatable("core", "网关目标设备响应失败");
    // Codes 0x07 and 0x09 also end here, so the caller gets a text for any byte.
    default:
        return translatable("core", "未知异常");
    }
}

} // namespace kv7000
