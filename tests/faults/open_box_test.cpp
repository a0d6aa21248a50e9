// Bytes that keep arriving while a message box is open: the events they raise wait behind the box,
// and the tool must not grow with them however long the box stays open.

#include "live_tool.h"
#include "resident_memory.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

constexpr int ChunkEveryMs = 1;
constexpr int BoxOpenMs = 3000;
constexpr long MostGrowthKb = 2 * 1024;

class OpenBox : public LiveToolFixture {};

TEST_F(OpenBox, AThousandChunksASecondBehindAnOpenBoxLeaveMemoryFlat) {
    startTool(sensorSettings());
    // A read reply, one chunk each millisecond.
    const std::vector<std::uint8_t> chunk{0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9};
    int chunks = 0;
    int countedWhileShown = -1;
    long grownKb = 0;
    messages.whileShown = [&](const Message&) {
        QTimer sender;
        sender.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sender, &QTimer::timeout, [&] {
            sensor->inject(chunk);
            ++chunks;
        });
        const long before = residentKb();
        sender.start(ChunkEveryMs);
        runEventLoop(BoxOpenMs);
        sender.stop();
        runEventLoop(100);
        grownKb = residentKb() - before;
        countedWhileShown = tool->state.RecvCount;
    };

    // A station that is not a number: the read is refused with a box, and the port stays as
    // start-up left it, raising a receive event for every byte.
    tool->window.txtStationID.text = "x";
    click("comDoOnce");

    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(countedWhileShown, 0);
    // Enough chunks that the 4 kB each of them once cost would show.
    EXPECT_GT(chunks, BoxOpenMs / 4);
#if defined(__SANITIZE_ADDRESS__)
    (void)grownKb; // freed memory is held back on purpose there, so only a plain build can tell
#else
    EXPECT_LT(grownKb, MostGrowthKb) << chunks << " chunks";
#endif
    // Once the box is closed every event is counted and the bytes are taken.
    EXPECT_GT(tool->state.RecvCount, 0);
    EXPECT_EQ(tool->window.lblErrCounter.caption, std::to_string(tool->state.RecvCount));
    EXPECT_FALSE(tool->window.txtState.text.empty());
}

} // namespace
} // namespace kv7000::testing
