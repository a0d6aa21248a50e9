#pragma once

#include "form/serial_port.h"
#include "qt/dtu_listener.h"

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

namespace kv7000 {

// The serial line of a DTU that called the listener: the port entry dtu:IDENTITY. Opening fails,
// as for an absent device, until the DTU has called; once open the port stays open while the DTU
// drops and calls again (its requests go nowhere meanwhile, as to a sleeping sensor, so that
// waiting requests are sent again when it is back). Closing detaches the port from the DTU; the
// connection stays up, since it is the DTU's to end. Stopping the listener is a vanished device.
// The receive buffer, the receive threshold, the line observer and the events behave as the
// local adapter's do.
class DtuSerialPort : public QObject, public SerialPort, private DtuLineSink {
    Q_OBJECT

public:
    explicit DtuSerialPort(QObject* parent = nullptr);
    ~DtuSerialPort() override;

    void setListener(DtuListener* listener);
    // The DTU the next opening attaches to.
    void setIdentity(std::string identity) { m_identity = std::move(identity); }
    const std::string& identity() const { return m_identity; }
    // Whether the DTU of the open port is connected now.
    bool dtuConnected() const;

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_open; }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int) override {}
    void setInputLen(int) override {}
    void setInputMode(int) override {}
    void setRThreshold(int threshold) override;
    void setSThreshold(int) override {}
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    void setLineObserver(LineObserver* observer) override { m_observer = observer; }
    std::string lastError() const override { return m_lastError; }

signals:
    // The DTU of the open port came or went.
    void linkStateChanged();

private:
    void dtuBytes(std::span<const std::uint8_t> bytes) override;
    void dtuConnectionChanged(bool connected) override;
    void dtuListenerStopped() override;
    void deliverEvent(int commEvent);

    QPointer<DtuListener> m_listener;
    std::string m_identity;
    bool m_open = false;
    std::uint64_t m_openings = 0;
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    int m_rThreshold = 0;
    std::vector<std::uint8_t> m_received;
    CommEventHandler m_onComm;
    LineObserver* m_observer = nullptr;
    std::string m_lastError;
};

} // namespace kv7000
