/*
 * Defines the serial log category, which by default passes warnings and above.
 */
#include "qt/system_serial_port.h"

namespace kv7000 {

Q_LOGGING_CATEGORY(serialLog, "kv7000.serial", QtWarningMsg)

} // namespace kv7000
