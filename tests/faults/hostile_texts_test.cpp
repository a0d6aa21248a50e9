// Hostile operator texts in every field a handler reads, on the recording fake port: each action
// ends in its message or in a sound request frame, never in both and never in a crash.

#include "handlers/reading.h"
#include "handlers/receive_handler.h"
#include "handlers/wiring.h"
#include "protocol/crc16.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kv7000::testing {
namespace {

// Texts an operator (or a paste) may leave in a field; only "-0" among them is a number.
const std::vector<std::string> hostileTexts = {
    "",
    "   ",
    "\t",
    "1e400",
    "-1e400",
    "nan",
    "inf",
    "0x1A",
    "１２",
    "٣",
    "1,5",
    "1 2",
    "-0",
    std::string(10000, '7'),
    std::string(10000, 'x'),
};

const std::string ReadCountMessage = "你输入的数据长度格式有误,正确的值应该为1-8!";
const std::string IntervalRangeMessage = "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
const std::string ZeroAddressMessage = "请指定正确的设备地址，正确值范围为1-250";
const std::string WakeTimeRangeMessage = "你输入的值有误，正确的值范围为1到65000!";
const std::string RangeCoefficientMessage = "值范围为：0.2到6.0，默认值1.0";

// What an action ends in: a message box, or a request frame on the line (as hex text).
struct Outcome {
    std::string message;
    std::string frame;
};
Outcome says(std::string message) {
    return {std::move(message), {}};
}
Outcome sends(std::string frame) {
    return {{}, std::move(frame)};
}

// One field and the action that reads it, with what a text that is not a number gives and what
// "-0" gives (a station or function code of 0 is refused like a text that is not a number).
struct FieldCase {
    const char* field;
    const char* action; // a button, or "Timer2" for a tick of the polling timer while polling
    Outcome notANumber;
    Outcome negativeZero;
};

const std::string writeNotANumber = "你输入的值有误，请输入0-9的数据，不能含字母！";

const FieldCase fieldCases[] = {
    {"txtStationID", "comDoOnce", says("你输入的设备地址格式有误!"),
     says("你输入的设备地址格式有误!")},
    {"txtFunID", "comDoOnce", says("你输入的功能码格式有误!"), says("你输入的功能码格式有误!")},
    {"txtStartID", "comDoOnce", says("你输入的起始地址格式有误!"),
     sends("01 03 00 00 00 07 04 08")},
    {"txtDataLength", "comDoOnce", says("你输入的数据长度格式有误!"), says(ReadCountMessage)},
    {"txtStationID", "Timer2", says("你输入的设备地址格式有误!"),
     says("你输入的设备地址格式有误!")},
    // A tick puts "1" into a register count that is not a number and reads one register.
    {"txtDataLength", "Timer2", sends("01 03 00 00 00 01 84 0A"), says(ReadCountMessage)},
    {"txtTimerSet", "cmdOneM", says("你输入的定时时长格式有误，应该为数字，值范围为100-60000!"),
     says(IntervalRangeMessage)},
    {"txtValue(2)", "cmdSet(0)", says(writeNotANumber), says(RangeCoefficientMessage)},
    {"txtValue(3)", "cmdSet(1)", says(writeNotANumber), sends("FA 06 0A 02 00 00 3E 59")},
    {"txtValue(4)", "cmdSet(2)", says(writeNotANumber), sends("FA 06 0A 03 00 00 6F 99")},
    {"txtValue(5)", "cmdSet(3)", says(writeNotANumber), says(WakeTimeRangeMessage)},
    {"txtValue(6)", "cmdSet(4)", says(writeNotANumber), sends("FA 06 0A 05 00 00 8F 98")},
    {"txtValue(7)", "cmdSet(5)", says(writeNotANumber), sends("FA 06 0A 06 00 00 7F 98")},
    {"txtSetID(0)", "cmdChangeID", says("你输入的原设备地址格式有误!"), says(ZeroAddressMessage)},
    {"txtSetID(1)", "cmdChangeID", says("你输入的目标设备地址格式有误!"), says(ZeroAddressMessage)},
};

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (const auto byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Eight bytes closed by the CRC of the first six, low-order byte first.
bool soundFrame(const std::vector<std::uint8_t>& frame) {
    if (frame.size() != 8) {
        return false;
    }
    const std::uint16_t crc = crc16Modbus(std::span(frame).first(6));
    return frame[6] == (crc & 0xFF) && frame[7] == (crc >> 8);
}

class HostileTexts : public StartedToolFixture {
protected:
    void act(const std::string& action) {
        if (action == "Timer2") {
            tick(tool);
        } else {
            ASSERT_TRUE(click(tool, action)) << action;
        }
    }
};

TEST_F(HostileTexts, EveryFieldAHandlerReadsGetsItsMessageOrASoundFrame) {
    for (const auto& c : fieldCases) {
        TextField* field = findTextField(tool.window, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const std::string original = field->text;
        for (const auto& text : hostileTexts) {
            SCOPED_TRACE(std::string(c.field) + " = \"" + text.substr(0, 20) + "\" then " +
                         c.action);
            // A fresh start for each case, so that no counter or earlier choice carries over.
            messages.shown.clear();
            port.written.clear();
            tool.window.lblCounter.caption = "0";
            tool.window.lblErrCounter.caption = "0";
            tool.state.CommReady = true;
            tool.state.readReplyDue.reset();
            field->text = text;

            act(c.action);

            const Outcome& expected = text == "-0" ? c.negativeZero : c.notANumber;
            if (!expected.message.empty()) {
                ASSERT_EQ(messages.shown.size(), 1U);
                EXPECT_EQ(messages.shown[0], plainMessage(expected.message));
                EXPECT_TRUE(port.written.empty());
            } else {
                EXPECT_TRUE(messages.shown.empty());
                ASSERT_EQ(port.written.size(), 1U);
                EXPECT_TRUE(soundFrame(port.written[0])) << hexText(port.written[0]);
                EXPECT_EQ(hexText(port.written[0]), expected.frame);
            }
        }
        field->text = original;
    }
}

// The reply's registers land by the start that went out: any text typed into the start field
// before the reply comes moves no value and never reaches outside the fields.
TEST_F(HostileTexts, TheStartFieldEditedBeforeTheReplyNeverMisplacesAValue) {
    const auto reply = bytesOf("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    for (const auto& text : hostileTexts) {
        SCOPED_TRACE("txtStartID = \"" + text.substr(0, 20) + "\"");
        tool.gate.run([this] { comDoOnce_Click(tool); });
        for (auto& field : tool.window.txtValue) {
            field.text = "-";
        }
        tool.window.txtStartID.text = text;
        port.deliver(reply);
        EXPECT_EQ(tool.window.txtValue[0].text, "12.34");
        EXPECT_EQ(tool.window.txtValue[4].text, "10");
        EXPECT_EQ(tool.window.txtValue[5].text, "-");
        tool.window.txtStartID.text = "0";
        tool.window.lblErrCounter.caption = "0";
    }
}

} // namespace
} // namespace kv7000::testing
