#pragma once

#include "form/serial_port.h"
#include "qt/dtu_serial_port.h"
#include "qt/network_serial_port.h"
#include "qt/port_map.h"
#include "qt/system_serial_port.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace kv7000 {

// The tool's one port. Each opening looks up the port map's entry for the port number: a device
// opens on the local serial adapter, a network entry (tcp://, rfc2217://, modbus-tcp://) connects
// over the network transport, a dtu:IDENTITY entry attaches to the DTU at the listener, and an
// entry that cannot be used refuses to open with the reason in lastError(). Everything above sees
// one SerialPort either way.
class ToolPort : public QObject, public SerialPort {
    Q_OBJECT

public:
    explicit ToolPort(PortMap portMap, QObject* parent = nullptr);

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_active->PortOpen(); }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override { m_active->setInBufferCount(count); }
    void setOutBufferCount(int count) override { m_active->setOutBufferCount(count); }
    void setInputLen(int length) override { m_active->setInputLen(length); }
    void setInputMode(int mode) override { m_active->setInputMode(mode); }
    void setRThreshold(int threshold) override;
    void setSThreshold(int threshold) override { m_active->setSThreshold(threshold); }
    std::vector<std::uint8_t> Input() override { return m_active->Input(); }
    bool Output(std::span<const std::uint8_t> bytes) override { return m_active->Output(bytes); }
    void setOnComm(CommEventHandler handler) override;
    void setLineObserver(LineObserver* observer) override;
    std::string lastError() const override;
    std::chrono::milliseconds linkDelay() const override { return m_active->linkDelay(); }

    int RThreshold() const { return m_rThreshold; }
    const PortMap& portMap() const { return m_portMap; }
    // A new map holds from the next opening.
    void setPortMap(PortMap portMap);
    void setNetworkTimes(NetworkTimes times) { m_network.setTimes(times); }
    NetworkTimes networkTimes() const { return m_network.times(); }
    const NetworkSerialPort& network() const { return m_network; }
    const SystemSerialPort& local() const { return *m_local; }
    // Where dtu: entries find their DTUs; none: they do not open. Each DTU that registers gets a
    // port number of its own, unless an entry names it already.
    void setDtuListener(DtuListener* listener);
    DtuListener* dtuListener() const { return m_dtuListener; }
    // Where the network connection stands, in words for the status bar; empty for a local port.
    QString linkWords() const;

signals:
    // The network connection is being made, is up, or ended.
    void linkStateChanged();
    // An entry was added to the port map: a DTU that called got its port number.
    void portMapChanged();

private:
    PortMap m_portMap;
    std::unique_ptr<SystemSerialPort> m_local;
    NetworkSerialPort m_network;
    DtuSerialPort m_dtu;
    QPointer<DtuListener> m_dtuListener;
    QMetaObject::Connection m_dtuRegistered;
    SerialPort* m_active;
    std::int16_t m_commPort = 1;
    int m_rThreshold = 0;
    std::string m_refusal; // why the last opening's entry could not be used
};

} // namespace kv7000
