/*
 * Runs the tool as a separate process and judges it by its exit code, standard output and standard
 * error. The script tests feed actions to the virtual sensor through standard input or a file and
 * compare the printed lines in order; message boxes appear among them as lines of their own. The
 * command line tests cover refused arguments, the version, the port list, and starting without a
 * display or with an absent device. Wrong arguments and bad script lines end with 2, while a port
 * that fails to open still ends with 0.
 */
#include "tool_process.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

// The script argument "-" makes the tool read its actions from standard input, which is where the
// text goes.
ProcessResult runScript(const QString& script) {
    return runProcess(toolPath, {"--virtual-sensor", "--script", "-"}, script);
}

// The comment and the blank line give no output. The indicator is printed three times to follow
// one read: connected, yellow right after the click while the reply is pending, and connected
// again after the wait. The wait is needed, since click does not wait for the reply.
TEST(OperatorScript, ReadsTheVirtualSensorOnce) {
    const auto result = runScript("# a comment\n"
                                  "\n"
                                  "print PortOpen\n"
                                  "print indicator\n"
                                  "click comDoOnce\n"
                                  "print indicator\n"
                                  "print RThreshold\n"
                                  "wait 500\n"
                                  "print txtCommand\n"
                                  "print txtValue(2)\n"
                                  "print txtValue(3)\n"
                                  "print txtValue(4)\n"
                                  "print indicator\n"
                                  "print lblErrCounter\n"
                                  "print CmdKind\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.lines(),
              (QStringList{"PortOpen=true", "indicator=imgConnected", "indicator=ImgYellow",
                           "RThreshold=19", "txtCommand=01 03 00 00 00 07 04 08 ",
                           "txtValue(2)=1.0000", "txtValue(3)=5.00", "txtValue(4)=10",
                           "indicator=imgConnected", "lblErrCounter=1", "CmdKind=1"}));
}

// Only the first space after the field's name separates it from the text. The second one and the
// one at the end are kept, which gives " two words " and makes the address invalid. With no text
// after txtTimerSet, cmdOneM is refused and Timer2 stays at 0,false. Stopping turns the timer off
// but keeps its interval of 250. The last click comes with the port closed: the frame is still put
// together and shown, while the indicator says not connected.
TEST(OperatorScript, TypesChoosesAndPrintsMessageBoxes) {
    const auto result = runScript("type txtStationID  two words \n"
                                  "print txtStationID\n"
                                  "click comDoOnce\n"
                                  "type txtTimerSet\n"
                                  "click cmdOneM\n"
                                  "print Timer2\n"
                                  "type txtTimerSet 250\n"
                                  "click cmdOneM\n"
                                  "print Timer2\n"
                                  "click cmdStopOnce\n"
                                  "print Timer2\n"
                                  "choose Combo2 19200\n"
                                  "print Combo2\n"
                                  "print CommRate\n"
                                  "print PortOpen\n"
                                  "click Command1\n"
                                  "print PortOpen\n"
                                  "click cmdReadAdd\n"
                                  "print indicator\n"
                                  "print txtCommand\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString title = QStringLiteral("带休眠功能KV7000系列传感器工具软件");
    EXPECT_EQ(
        result.lines(),
        (QStringList{"txtStationID= two words ",
                     "message: 你输入的设备地址格式有误! | title: " + title + " | icon: none",
                     "message: 你输入的定时时长格式有误，应该为数字，值范围为100-60000! | title: " +
                         title + " | icon: none",
                     "Timer2=0,false", "Timer2=250,true", "Timer2=250,false", "Combo2=19200",
                     "CommRate=19200", "PortOpen=true", "PortOpen=false",
                     "indicator=imgNotConnected", "txtCommand=FA 03 00 00 00 01 91 81 "}));
}

TEST(OperatorScript, ALineThatCannotBeUnderstoodStopsTheScript) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"jump comDoOnce", "unknown action 'jump'"},
        {"click cmdSet(6)", "no button 'cmdSet(6)'"},
        {"choose Combo1 COM26", "Combo1 has no entry 'COM26'"},
        {"choose Combo3 8", "choose works on Combo1 or Combo2"},
        {"type txtNothing 5", "no text field 'txtNothing'"},
        {"wait soon", "wait needs milliseconds"},
        {"wait -5", "wait needs milliseconds"},
        {"print nothing", "nothing to print by the name 'nothing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto result = runScript(
            QStringLiteral("print CommNum\n%1\nprint CommNum\n").arg(QString::fromUtf8(c.line)));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.lines(), QStringList{"CommNum=1"});
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("script:2: ") + c.reason))
            << result.err.toStdString();
    }
}

TEST(OperatorScript, ReadsAScriptFile) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Lines ending in CR LF must work as well: a carriage return left on the name would make it an
    // unknown field.
    file.write("print txtDataLength\r\nprint Combo1\r\n");
    // Closing writes the text out before the other process reads it. The file itself stays until
    // the QTemporaryFile is destroyed at the end of the test.
    file.close();
    const auto result = runProcess(toolPath, {"--virtual-sensor", "--script", file.fileName()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lines(), (QStringList{"txtDataLength=7", "Combo1=COM1"}));
}

TEST(ToolCommandLine, WrongUseExitsWithTwoAndSaysWhy) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--script", "/nonexistent/script"}, "cannot open"},
        {{"--script", QDir::tempPath()}, "script:1: the script cannot be read"},
        {{"--script", "/dev/zero"}, "script:1: a line may hold at most 1048576 bytes"},
        {{"--port", "COM26=/dev/null", "--list-ports"}, "--port needs COMn=DEVICE"},
        {{"--port", "ttyUSB0", "--list-ports"}, "--port needs COMn=DEVICE"},
        {{"--bogus"}, "bogus"},
        {{"extra"}, "Unexpected argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = runProcess(toolPath, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
    }
}

TEST(ToolCommandLine, VersionNamesTheProgramAndItsLicence) {
    const auto result = runProcess(toolPath, {"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              QStringLiteral("kv7000-tool " KV7000_VERSION "\nLicence: GPL-3.0-or-later\n"));
    EXPECT_EQ(result.err, QString());
}

// No script is given, so the tool wants its window. QT_QPA_PLATFORM is removed along with the
// display variables because it could select a platform that needs no display. The exit code is 1
// here, unlike the 2 for wrong use.
TEST(ToolCommandLine, WithoutADisplayTheWindowIsRefusedWithAReason) {
    const auto result = runProcessWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                          toolPath, {"--virtual-sensor"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("No display to open the window on."))
        << result.err.toStdString();
}

// The port name may be given in lower case and is listed in upper case, and the device text is
// listed as given, even when no such device exists. The list may hold other ports of the machine,
// so the two entries are only looked for in it.
TEST(ToolCommandLine, ListsThePortMapWithEntriesSetByHand) {
    const auto result = runProcess(
        toolPath, {"--port", "COM3=/dev/ttyFAKE9", "--port", "com25=ttyX", "--list-ports"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.lines().contains("COM3=/dev/ttyFAKE9"));
    EXPECT_TRUE(result.lines().contains("COM25=ttyX"));
}

// The run uses no virtual sensor, so COM1 stays on the absent device. The failed open at start-up
// is no script error: the prints still run, CommReady is true although the port is closed, and
// cmdCom answers with a warning box.
TEST(ToolCommandLine, AMappedDeviceThatDoesNotExistFailsLikeAnAbsentPort) {
    const auto result = runProcess(toolPath, {"--port", "COM1=/dev/kv7000-absent", "--script", "-"},
                                   "print PortOpen\nprint CommReady\nclick cmdCom\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lines(),
              (QStringList{"PortOpen=false", "CommReady=true",
                           "message: 串口已打开或被占用！ | title: 出错提示 | icon: warning"}));
}

} // namespace
} // namespace kv7000::testing
