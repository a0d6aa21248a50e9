#pragma once

#include "serial/serial_port.h"
#include "shell/message_outlet.h"
#include "shell/tool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kv7000::fuzzing {

// A port that is always open, hands out the bytes a target puts into it and keeps what is sent.
class FuzzPort : public SerialPort {
public:
    bool setCommPort(std::int16_t number) override {
        m_commPort = number;
        return true;
    }
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string&) override { return true; }
    bool PortOpen() const override { return true; }
    bool setPortOpen(bool) override { return true; }
    void setInBufferCount(int count) override {
        if (count == 0) {
            waiting.clear();
        }
    }
    void setOutBufferCount(int) override {}
    void setInputLen(int) override {}
    void setInputMode(int) override {}
    void setRThreshold(int threshold) override { rThreshold = threshold; }
    void setSThreshold(int) override {}
    std::vector<std::uint8_t> Input() override { return std::exchange(waiting, {}); }
    bool Output(std::span<const std::uint8_t> bytes) override {
        written.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    void setOnComm(CommEventHandler) override {}

    std::vector<std::uint8_t> waiting;
    std::vector<std::vector<std::uint8_t>> written;
    int rThreshold = 0;

private:
    std::int16_t m_commPort = 1;
};

// Counts the message boxes and checks that none is empty.
class CountingOutlet : public MessageOutlet {
public:
    void show(const Message& message) override {
        if (message.text.empty()) {
            std::abort();
        }
        ++shown;
    }
    int shown = 0;
};

// Stops the run when a property a target checks does not hold, so that libFuzzer keeps the input.
inline void requireAt(bool holds, const char* file, int line) {
    if (!holds) {
        std::fprintf(stderr, "property broken at %s:%d\n", file, line);
        std::abort();
    }
}

} // namespace kv7000::fuzzing

// Where the property is written, for the report of a broken one.
#define REQUIRE(holds) ::kv7000::fuzzing::requireAt((holds), __FILE__, __LINE__)
