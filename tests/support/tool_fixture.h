#pragma once

#include "fake_serial_port.h"
#include "form/tool.h"
#include "handlers/wiring.h"
#include "recording_outlet.h"

#include <gtest/gtest.h>

namespace kv7000::testing {

// A tool on the recording fake port and message outlet, before start-up.
class ToolFixture : public ::testing::Test {
protected:
    ToolFixture() { connectHandlers(tool); }

    FakeSerialPort port;
    RecordingOutlet messages;
    Tool tool{port, messages};
};

// A tool after start-up with COM1 open, its operations and messages so far forgotten.
class StartedToolFixture : public ToolFixture {
protected:
    void SetUp() override;
};

// The message box every rejection shows: OK only, no icon, the application's title.
Message plainMessage(const std::string& text);

std::vector<std::uint8_t> bytesOf(const std::string& hex);

} // namespace kv7000::testing
