/*
 * Finds the port number whose entry names a DTU, or else writes an entry for it on the lowest free
 * number.
 */
#include "qt/dtu_port_entries.h"

#include "input/port_numbering.h"
#include "transport/dtu_entry.h"

namespace kv7000 {

std::optional<int> mapDtuEntry(PortMap& map, const QString& identity) {
    const std::string wanted = identity.toStdString();
    for (const auto& [number, entry] : map.entries()) {
        if (dtuEntryIdentity(entry.toStdString()) == wanted) {
            return number;
        }
    }
    // Reached only when no entry names the DTU, so it never gets a second number.
    for (int number = 1; number <= PortCount; ++number) {
        if (!map.device(number)) {
            map.setDevice(number, QString::fromStdString(dtuEntryText(wanted)));
            return number;
        }
    }
    return std::nullopt;
}

} // namespace kv7000
