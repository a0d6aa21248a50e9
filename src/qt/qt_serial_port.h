#pragma once

#include "form/serial_port.h"
#include "qt/port_map.h"

#include <QObject>
#include <QSerialPort>

namespace kv7000 {

// The serial port over QSerialPort: the only code that knows QSerialPort. It raises the receive
// event itself: once the threshold is met it posts one event to the event loop, checked again
// when it runs, so no handler ever starts inside another.
class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT

public:
    explicit QtSerialPort(PortMap portMap, QObject* parent = nullptr);

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_port.isOpen(); }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    void setInputLen(int length) override { m_inputLen = length; }
    void setInputMode(int mode) override { m_inputMode = mode; }
    void setRThreshold(int threshold) override;
    void setSThreshold(int threshold) override { m_sThreshold = threshold; }
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    std::string lastError() const override { return m_lastError; }

    int RThreshold() const { return m_rThreshold; }
    const PortMap& portMap() const { return m_portMap; }
    // The device of the port that is open or would be opened next.
    QString deviceName() const;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void postReceiveEvent();
    void deliverReceiveEvent();
    void deliverEvent(int commEvent);
    bool thresholdMet() const;

    PortMap m_portMap;
    QSerialPort m_port;
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    int m_inputLen = 0;
    int m_inputMode = 0;
    int m_rThreshold = 0;
    int m_sThreshold = 0;
    bool m_receiveEventPosted = false;
    CommEventHandler m_onComm;
    std::string m_lastError;
};

} // namespace kv7000
