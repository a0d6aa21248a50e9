/*
 * Converts between a port entry such as dtu:ABC and the bare identity ABC; the scheme is read in
 * either case and written in lower case.
 */
#include "transport/dtu_entry.h"

#include "transport/dtu_rules.h"

namespace kv7000 {
namespace {

constexpr std::string_view DtuScheme = "dtu:";

} // namespace

bool isDtuEntry(std::string_view entry) {
    // The length test comes first, so the four indexed reads stay inside the view.
    return entry.size() >= DtuScheme.size() && (entry[0] == 'd' || entry[0] == 'D') &&
           (entry[1] == 't' || entry[1] == 'T') && (entry[2] == 'u' || entry[2] == 'U') &&
           entry[3] == ':';
}

std::optional<std::string> dtuEntryIdentity(std::string_view entry) {
    if (!isDtuEntry(entry) || !isValidIdentity(entry.substr(DtuScheme.size()))) {
        return std::nullopt;
    }
    return std::string(entry.substr(DtuScheme.size()));
}

std::string dtuEntryText(std::string_view identity) {
    return std::string(DtuScheme) + std::string(identity);
}

} // namespace kv7000
