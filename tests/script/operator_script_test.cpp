/*
 * Feeds short scripts to runOperatorScript with the started tool and compares three results: the
 * returned status, the text on out and the text on err. A script that reaches its end or is
 * stopped by the host returns 0, and a refused line or an unreadable script returns 2.
 * RecordingHost replaces real waiting, and the tables hold one script for each case. The wake
 * fixtures also hand over a WakeQueue, which outlives the run so that a test can look into it
 * afterwards.
 */
#include "script/operator_script.h"
#include "tool_fixture.h"
#include "wake/wake_queue.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace kv7000::testing {
namespace {

// Waits without an event loop: it only records what was asked.
class RecordingHost : public ScriptHost {
public:
    explicit RecordingHost(const FakeSerialPort& port)
        : m_port(port) {}
    // Adds up the requested time without sleeping. The stop flag is copied only here, so a test
    // that sets stopAtWait still gets the lines before the first wait executed.
    void wait(int milliseconds) override {
        waited += milliseconds;
        stop = stopAtWait;
    }
    // Read from the port at each call, so a script sees the threshold that an earlier click has
    // set.
    int receiveThreshold() const override { return m_port.RThreshold(); }
    bool stopped() const override { return stop; }
    int waited = 0;
    bool stopAtWait = false;
    bool stop = false;

private:
    const FakeSerialPort& m_port;
};

class OperatorScript : public StartedToolFixture {
protected:
    // Each call reads a fresh stream, but the tool, the host, out and err stay the same. Settings
    // and output therefore carry over from one run to the next within a test.
    int run(const std::string& script) {
        std::istringstream in(script);
        return runOperatorScript(in, tool, host, out, err);
    }
    RecordingHost host{port};
    std::ostringstream out;
    std::ostringstream err;
};

struct ScriptCase {
    const char* name;
    const char* script;
    const char* out;
};

// Each case ends with print lines, because printing is how the effect of the earlier lines becomes
// visible. In TypeKeepsBlanksOfTheText one blank after the field name separates it from the text,
// and the second blank already belongs to the text, as does the one at the end. A type line with
// no text at all leaves the field empty.
const ScriptCase scriptCases[] = {
    {"CommentsAndBlankLinesAreSkipped", "# a comment\n\n   \n  # indented\nprint txtFunID\n",
     "txtFunID=3\n"},
    {"TypeKeepsBlanksOfTheText", "type txtCommand  two  words \nprint txtCommand\n",
     "txtCommand= two  words \n"},
    {"TypeMayEmptyAField", "type txtStationID\nprint txtStationID\n", "txtStationID=\n"},
    {"WindowsLineEndings", "print txtStationID\r\nprint Combo2\r\n",
     "txtStationID=1\nCombo2=9600\n"},
    {"ChooseRunsTheListsHandler", "choose Combo2 19200\nprint CommRate\n", "CommRate=19200\n"},
    {"PrintsLabelsFlagsAndState",
     "print lblCounter\nprint PortOpen\nprint Timer2\nprint indicator\nprint CommReady\n",
     "lblCounter=0\nPortOpen=true\nTimer2=0,false\nindicator=imgConnected\nCommReady=true\n"},
    {"ClickSendsAndPrintsTheThreshold", "click comDoOnce\nprint RThreshold\nprint CmdKind\n",
     "RThreshold=19\nCmdKind=1\n"},
};

class ScriptLines : public OperatorScript, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptLines, PrintWhatTheLinesDo) {
    EXPECT_EQ(run(GetParam().script), 0) << err.str();
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_EQ(err.str(), "");
}

// The lambda takes the test name from the table. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, which also holds for new rows.
INSTANTIATE_TEST_SUITE_P(Lines, ScriptLines, ::testing::ValuesIn(scriptCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct RejectedCase {
    const char* name;
    const char* script;
    const char* err;
};

// The expected text starts with the number of the refused line: the unknown action stands on the
// second line, so it is reported as script:2. The range cases lie one step outside the limits,
// such as 86400001 for a wait and 9 or 60001 for the reply timeout.
const RejectedCase rejectedCases[] = {
    {"UnknownAction", "print txtFunID\njump now\n", "script:2: unknown action 'jump'\n"},
    {"TypeWithoutField", "type\n", "script:1: type needs a text field\n"},
    {"TypeIntoALabel", "type lblCounter 5\n", "script:1: no text field 'lblCounter'\n"},
    {"ChooseOnADisplayOnlyList", "choose Combo3 8\n",
     "script:1: choose works on Combo1 or Combo2\n"},
    {"ChooseAMissingEntry", "choose Combo2 115200\n", "script:1: Combo2 has no entry '115200'\n"},
    {"ClickAMissingButton", "click cmdSet(6)\n", "script:1: no button 'cmdSet(6)'\n"},
    {"WaitNotANumber", "wait soon\n", "script:1: wait needs milliseconds from 0 to 86400000\n"},
    {"WaitNegative", "wait -1\n", "script:1: wait needs milliseconds from 0 to 86400000\n"},
    {"WaitTooLong", "wait 86400001\n", "script:1: wait needs milliseconds from 0 to 86400000\n"},
    {"PrintUnknown", "print nothing\n", "script:1: nothing to print by the name 'nothing'\n"},
    {"ReplyTimeoutTooShort", "set replytimeout 9\n",
     "script:1: replytimeout needs milliseconds from 10 to 60000\n"},
    {"ReplyTimeoutTooLong", "set replytimeout 60001\n",
     "script:1: replytimeout needs milliseconds from 10 to 60000\n"},
    {"ReplyTimeoutNotANumber", "set replytimeout soon\n",
     "script:1: replytimeout needs milliseconds from 10 to 60000\n"},
    {"SetUnknown", "set colour red\n", "script:1: nothing to set by the name 'colour'\n"},
};

class RejectedLines : public OperatorScript, public ::testing::WithParamInterface<RejectedCase> {};

// The output is not compared here, because lines before the refused one have already run:
// UnknownAction prints txtFunID first.
TEST_P(RejectedLines, StopTheScriptWithTheLineAndReason) {
    EXPECT_EQ(run(GetParam().script), 2);
    EXPECT_EQ(err.str(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(Lines, RejectedLines, ::testing::ValuesIn(rejectedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A script that cannot be read, or too large to be a script, stops with a reason instead of
// ending as if it were empty or filling the memory.
constexpr std::size_t Megabyte = std::size_t{1} << 20;

// The stream is made by a function because a unique_ptr cannot be copied, while GoogleTest copies
// its parameters. Each test thus opens a stream of its own.
struct UnreadableCase {
    const char* name;
    std::function<std::unique_ptr<std::istream>()> open;
    std::string err;
};

std::unique_ptr<std::istream> textScript(std::string text) {
    return std::make_unique<std::istringstream>(std::move(text));
}

// 1024-byte comment lines, `lines` of them.
std::string comments(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += '#';
        // The hash, 1022 letters and the newline make 1024 bytes, so 16 * 1024 such lines fill the
        // limit of 16777216 bytes exactly.
        text.append(1022, 'x');
        text += '\n';
    }
    return text;
}

class UnreadableScript : public OperatorScript,
                         public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableScript, StopsWithItsReason) {
    const auto script = GetParam().open();
    EXPECT_EQ(runOperatorScript(*script, tool, host, out, err), 2);
    EXPECT_EQ(err.str(), GetParam().err);
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UnreadableScript,
    ::testing::Values(UnreadableCase{"ADirectory",
                                     [] {
                                         // On Linux a directory can be opened for reading, but the
                                         // first read fails, so the error shows up only while the
                                         // script is being read.
                                         return std::make_unique<std::ifstream>(
                                             std::filesystem::temp_directory_path());
                                     },
                                     "script:1: the script cannot be read\n"},
                      UnreadableCase{"ALineWithoutEnd",
                                     [] { return textScript(std::string(Megabyte + 1, '0')); },
                                     "script:1: a line may hold at most 1048576 bytes\n"},
                      UnreadableCase{"MoreThanSixteenMegabytes",
                                     [] { return textScript(comments(16 * 1024 + 1)); },
                                     "script:16385: a script may hold at most 16777216 bytes\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The accepted side of both limits. The first line holds exactly 1048576 bytes without its
// newline, so the newline does not count towards the line limit. With 15359 comment lines and the
// 15 bytes of the print line the script comes to 16776208 bytes, 1008 below the total limit. The
// print at the end proves that the whole script was read.
TEST_F(OperatorScript, ALineOfAMegabyteAndSixteenMegabytesInAllAreStillAScript) {
    std::string script = "#" + std::string(Megabyte - 1, 'x') + "\n";
    script += comments(15 * 1024 - 1);
    script += "print txtFunID\n";
    EXPECT_EQ(run(script), 0) << err.str();
    EXPECT_EQ(out.str(), "txtFunID=3\n");
}

TEST(PrintingOutlet, PrintsEachBoxAsOneLine) {
    std::ostringstream out;
    PrintingOutlet outlet(out);
    outlet.show(Message{"串口已打开或被占用！", MessageIcon::Warning, "出错提示"});
    outlet.show(Message{"请选择端口", MessageIcon::None, "T"});
    EXPECT_EQ(out.str(), "message: 串口已打开或被占用！ | title: 出错提示 | icon: warning\n"
                         "message: 请选择端口 | title: T | icon: none\n");
}

// The value 5 is below the minimum of 10, and the 350 from the run before must survive the
// refusal.
TEST_F(OperatorScript, ARefusedReplyTimeoutChangesNothing) {
    EXPECT_EQ(run("set replytimeout 350\n"), 0);
    EXPECT_EQ(tool.monitor.turnaroundMargin().count(), 350);
    EXPECT_EQ(run("set replytimeout 5\n"), 2);
    EXPECT_EQ(tool.monitor.turnaroundMargin().count(), 350);
}

// The reply is delivered between the two runs, since the click at the end of the first one sends
// the request it answers. In Modbus terms 83 is function 03 with its top bit set, and 02 is the
// exception code. Such a reply counts under exceptions and not under answered. The expected text
// covers both runs because out is not cleared.
TEST_F(OperatorScript, PrintsTheLastExchangeAndTheCounters) {
    EXPECT_EQ(run("print status\nprint exchanges\nclick comDoOnce\n"), 0);
    port.deliver(bytesOf("01 83 02 C0 F1"));
    EXPECT_EQ(run("print status\nprint exchanges\n"), 0);
    EXPECT_EQ(out.str(), "status=\n"
                         "exchanges=requests=0 answered=0 noreply=0 badcrc=0 exceptions=0 "
                         "wrongstation=0 uploads=0 late=0\n"
                         "status=异常 02: 非法数据地址\n"
                         "exchanges=requests=1 answered=0 noreply=0 badcrc=0 exceptions=1 "
                         "wrongstation=0 uploads=0 late=0\n");
}

// Adds the queue that the wake commands work on. It reads port.now as its clock, so its time moves
// only with the port.
class WakeScript : public OperatorScript {
protected:
    int runWithQueue(const std::string& script) {
        std::istringstream in(script);
        return runOperatorScript(in, tool, host, out, err, &queue);
    }
    WakeQueue queue{tool, [this] { return port.now; }};
};

// Waiting is switched on before the click, which leaves the request in the queue, as queue=1
// shows. A cancel without a number ends this one request and prints its line before the next print
// runs.
TEST_F(WakeScript, SwitchesWaitingAndPrintsEachEndedRequest) {
    EXPECT_EQ(runWithQueue("print queue\nset wakewait on\nset probe 50\nset expiry 60\n"
                           "type txtValue(4) 12\nclick cmdSet(2)\nprint queue\ncancel\n"
                           "print queue\n"),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "queue=0\nqueue=1\n"
                         "wake: cancelled | 写 站250 休眠时间 (寄存器0x0A03) = 12 (操作员取消)\n"
                         "queue=0\n");
    EXPECT_EQ(queue.probeInterval().count(), 50);
    EXPECT_EQ(queue.expiry().count(), 60);
}

// Positions count from 1 in the order of the clicks, so cancel 2 ends the request with value 7. No
// request stands at position 5, and that line neither prints anything nor stops the script. The
// request with value 12 is still first and goes with cancel 1.
TEST_F(WakeScript, CancelsTheNthWaitingRequestAndPassesOverOneThatIsGone) {
    EXPECT_EQ(runWithQueue("set wakewait on\ntype txtValue(4) 12\nclick cmdSet(2)\n"
                           "type txtValue(5) 7\nclick cmdSet(3)\ncancel 2\ncancel 5\n"
                           "print queue\ncancel 1\n"),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "wake: cancelled | 写 站250 醒来时间 (寄存器0x0A04) = 7 (操作员取消)\n"
                         "queue=1\n"
                         "wake: cancelled | 写 站250 休眠时间 (寄存器0x0A03) = 12 (操作员取消)\n");
}

// Unlike a number with no request behind it, a word is an error and ends the script with status 2.
TEST_F(WakeScript, CancelNeedsAPositionNumber) {
    EXPECT_EQ(runWithQueue("cancel first\n"), 2);
    EXPECT_EQ(err.str(), "script:1: cancel takes the number of a waiting request, not 'first'\n");
}

struct RunEndCase {
    const char* name;
    const char* lastLine;
    bool stopped; // by a signal, at its next wait
    int status;
};

class WakeRunEnds : public WakeScript, public ::testing::WithParamInterface<RunEndCase> {};

// Requests still waiting when the run ends are told, never dropped without a word.
TEST_P(WakeRunEnds, TellEveryWaitingRequestAsCancelled) {
    // Has to be set before the run, as the host looks at it during the wait. All three endings
    // must give the same cancellation text, which differs from the one for a cancel by the
    // operator, while only the script error returns 2.
    host.stopAtWait = GetParam().stopped;
    EXPECT_EQ(runWithQueue(std::string("set wakewait on\ntype txtValue(4) 12\nclick cmdSet(2)\n") +
                           GetParam().lastLine),
              GetParam().status);
    EXPECT_NE(
        out.str().find("wake: cancelled | 写 站250 休眠时间 (寄存器0x0A03) = 12 (工具已关闭)\n"),
        std::string::npos)
        << out.str();
    EXPECT_TRUE(queue.waiting().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, WakeRunEnds,
                         ::testing::Values(RunEndCase{"EndOfScript", "", false, 0},
                                           RunEndCase{"Signal", "wait 100\n", true, 0},
                                           RunEndCase{"ScriptError", "nonsense\n", false, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

struct WakeSettingCase {
    const char* name;
    const char* line;
    const char* err;
};

// The numbers lie one below or one above the accepted range: 49 for a minimum of 50, 0 for a
// minimum of 1, and 86401 for a maximum of 86400.
const WakeSettingCase wakeSettingCases[] = {
    {"WaitNeitherOnNorOff", "set wakewait yes\n", "script:1: wakewait needs on or off\n"},
    {"ProbeTooShort", "set probe 49\n", "script:1: probe needs milliseconds from 50 to 60000\n"},
    {"ProbeNotANumber", "set probe fast\n",
     "script:1: probe needs milliseconds from 50 to 60000\n"},
    {"ExpiryZero", "set expiry 0\n", "script:1: expiry needs seconds from 1 to 86400\n"},
    {"ExpiryOverADay", "set expiry 86401\n", "script:1: expiry needs seconds from 1 to 86400\n"},
};

class WakeSettings : public WakeScript, public ::testing::WithParamInterface<WakeSettingCase> {};

// Besides the message, the queue must still hold its defaults, which shows that a refused value
// was not applied before the check.
TEST_P(WakeSettings, AreRefusedOutsideTheirRanges) {
    EXPECT_EQ(runWithQueue(GetParam().line), 2);
    EXPECT_EQ(err.str(), GetParam().err);
    EXPECT_EQ(queue.probeInterval(), WakeQueue::DefaultProbeInterval);
    EXPECT_EQ(queue.expiry(), WakeQueue::DefaultExpiry);
}

INSTANTIATE_TEST_SUITE_P(Lines, WakeSettings, ::testing::ValuesIn(wakeSettingCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The stop arrives during the wait on the second line, so the third line must not print. A stop is
// not an error: the status stays 0 and err stays empty.
TEST_F(OperatorScript, AStoppedHostEndsTheScriptBeforeItsNextLine) {
    host.stopAtWait = true;
    EXPECT_EQ(run("print txtFunID\nwait 100\nprint txtFunID\n"), 0);
    EXPECT_EQ(out.str(), "txtFunID=3\n");
    EXPECT_EQ(err.str(), "");
}

// Covers both ends of the accepted range, 0 and 86400000, and checks that the host is given the
// milliseconds unchanged.
TEST_F(OperatorScript, WaitHandsTheTimeToTheHost) {
    EXPECT_EQ(run("wait 0\nwait 250\nwait 86400000\n"), 0);
    EXPECT_EQ(host.waited, 250 + 86400000);
}

} // namespace
} // namespace kv7000::testing
