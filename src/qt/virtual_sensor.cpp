/*
 * Starts a simulated sensor on a pseudo-terminal where the build supports it, and otherwise
 * reports that there is none.
 */
#include "qt/virtual_sensor.h"

#ifdef KV7000_HAS_PTY_SENSOR
#include "sensor/pty_sensor.h"

#include <system_error>
#endif

namespace kv7000 {

#ifdef KV7000_HAS_PTY_SENSOR
namespace {

// Owns the sensor, so destroying the returned object destroys the sensor too.
class PtyVirtualSensor : public VirtualSensor {
public:
    explicit PtyVirtualSensor(sensor::PtySensorSettings settings)
        : m_sensor(std::move(settings)) {}
    QString devicePath() const override { return QString::fromStdString(m_sensor.slavePath()); }

private:
    sensor::PtySensor m_sensor;
};

} // namespace

// The sensor's constructor reports failure by throwing; a system error becomes text in `error` and
// a null result, while other exceptions pass through. `error` must not be null.
std::unique_ptr<VirtualSensor> VirtualSensor::start(QString* error,
                                                    const VirtualSensorOptions& options) {
    sensor::PtySensorSettings settings;
    settings.slave.sensorSecond = options.sensorSecond;
    settings.slave.sleeping = options.sleeping;
    try {
        return std::make_unique<PtyVirtualSensor>(std::move(settings));
    } catch (const std::system_error& failure) {
        *error = QString::fromStdString(failure.what());
        return nullptr;
    }
}
#else
std::unique_ptr<VirtualSensor> VirtualSensor::start(QString* error, const VirtualSensorOptions&) {
    *error = QStringLiteral("this system has no pseudo-terminals for a virtual sensor");
    return nullptr;
}
#endif

} // namespace kv7000
