/*
 * Stands in for a serial port in memory and keeps a text log of what was asked of it. Each setter
 * and transfer adds one line to `operations`, with " failed" when refused, so a test can compare
 * the exact order of calls. Received bytes go through deliver() into the buffer, then to the line
 * observer, then perhaps to the OnComm handler, which can drain them with Input(). Port number and
 * settings change only while the port is closed.
 */
#include "fake_serial_port.h"

#include "input/line_settings.h"
#include "protocol/hex_text.h"

#include <utility>

namespace kv7000::testing {
namespace {

std::string failedIf(bool failed) {
    return failed ? " failed" : "";
}

} // namespace

bool FakeSerialPort::setCommPort(std::int16_t number) {
    const bool ok = !m_open && number >= 1;
    if (ok) {
        m_commPort = number;
    }
    operations.push_back("CommPort=" + std::to_string(number) + failedIf(!ok));
    return ok;
}

bool FakeSerialPort::setSettings(const std::string& settings) {
    const bool ok = !m_open && parseLineSettings(settings).has_value();
    if (ok) {
        m_settings = settings;
    }
    operations.push_back("Settings=" + settings + failedIf(!ok));
    return ok;
}

bool FakeSerialPort::setPortOpen(bool open) {
    bool ok = true;
    if (open) {
        // A second open fails without touching the last error; only a refusal from
        // `unavailablePorts` sets it.
        ok = !m_open && unavailablePorts.count(m_commPort) == 0;
        if (ok) {
            m_open = true;
            if (m_observer != nullptr) {
                // Dereferenced without a check: setSettings() stores only text that parsed, and
                // the default must parse too.
                m_observer->lineOpened(parseLineSettings(m_settings)->baudRate);
            }
        } else if (!m_open) {
            m_lastError = refusalReason;
        }
    } else {
        m_open = false;
        m_receiveBuffer.clear();
    }
    operations.push_back(std::string("PortOpen=") + (open ? "true" : "false") + failedIf(!ok));
    return ok;
}

void FakeSerialPort::setInBufferCount(int count) {
    // Empties the buffer whatever the count, so a nonzero count clears it as well.
    m_receiveBuffer.clear();
    operations.push_back("InBufferCount=" + std::to_string(count));
}

void FakeSerialPort::setOutBufferCount(int count) {
    operations.push_back("OutBufferCount=" + std::to_string(count));
}

void FakeSerialPort::setInputLen(int length) {
    operations.push_back("InputLen=" + std::to_string(length));
}

void FakeSerialPort::setInputMode(int mode) {
    m_inputMode = mode;
    operations.push_back("InputMode=" + std::to_string(mode));
}

void FakeSerialPort::setRThreshold(int threshold) {
    m_rThreshold = threshold;
    operations.push_back("RThreshold=" + std::to_string(threshold));
}

void FakeSerialPort::setSThreshold(int threshold) {
    operations.push_back("SThreshold=" + std::to_string(threshold));
}

std::vector<std::uint8_t> FakeSerialPort::Input() {
    operations.push_back("Input");
    return std::exchange(m_receiveBuffer, {});
}

bool FakeSerialPort::Output(std::span<const std::uint8_t> bytes) {
    // Logged before the check, so a refused write shows in `operations` but not in `written`.
    operations.push_back("Output=" + frameText(bytes) + failedIf(!m_open));
    if (!m_open) {
        return false;
    }
    written.emplace_back(bytes.begin(), bytes.end());
    if (m_observer != nullptr) {
        m_observer->bytesWritten(bytes, now);
    }
    return true;
}

void FakeSerialPort::deliver(const std::vector<std::uint8_t>& bytes) {
    if (!m_open) {
        return;
    }
    m_receiveBuffer.insert(m_receiveBuffer.end(), bytes.begin(), bytes.end());
    if (m_observer != nullptr) {
        m_observer->bytesArrived(bytes, now);
    }
    // Zero turns the event off. With a threshold of 8, chunks of 5 and 3 bytes raise one event, on
    // the second; while the bytes stay unread, each further chunk raises another.
    if (m_rThreshold > 0 && m_receiveBuffer.size() >= static_cast<std::size_t>(m_rThreshold)) {
        raiseEvent(comm_event::Receive);
    }
}

void FakeSerialPort::fill(const std::vector<std::uint8_t>& bytes) {
    m_receiveBuffer.insert(m_receiveBuffer.end(), bytes.begin(), bytes.end());
}

void FakeSerialPort::raiseEvent(int commEvent) {
    if (m_onComm) {
        m_onComm(commEvent);
    }
}

} // namespace kv7000::testing
