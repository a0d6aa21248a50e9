/*
 * Builds the CSV text of provisioning records: a header line and one row per result. Both
 * functions walk the settings by the same index, so the order of ProfileSettings must match that
 * of a result's settings, and a column added to one function must be added to the other at the
 * same place.
 */
#include "provision/provision_record.h"

#include "monitor/exchange_csv.h"

namespace kv7000 {
namespace {

// to_string() gives the digits; appending the uint8_t itself would add a character. A missing
// address becomes an empty field, which keeps the later columns in place.
std::string optionalAddress(const std::optional<std::uint8_t>& address) {
    return address ? std::to_string(*address) : std::string{};
}

std::string optionalSetting(std::size_t setting, const std::optional<std::uint16_t>& value) {
    return value ? settingText(setting, *value) : std::string{};
}

const char* outcomeName(ProvisionOutcome outcome) {
    switch (outcome) {
    case ProvisionOutcome::Provisioned:
        return "provisioned";
    case ProvisionOutcome::SettingsRead:
        return "read";
    case ProvisionOutcome::Running:
        return "running";
    case ProvisionOutcome::Failed:
        break;
    }
    return "failed";
}

} // namespace

std::string provisionRecordHeader() {
    std::string header = "time,port,baud,address_before,address_after";
    // Three columns for each setting: with the five settings of registers 2 to 6 the header has 5
    // + 15 + 3 = 23 columns.
    for (const ProfileSetting& setting : ProfileSettings) {
        const std::string key = setting.key;
        for (const char* stage : {"_before", "_written", "_after"}) {
            header.append(",").append(key).append(stage);
        }
    }
    return header + ",outcome,reason,tool_version";
}

std::string provisionRecordRow(const ProvisionResult& result, const RecordContext& context) {
    std::string row = csvField(context.time) + ',' + csvField(context.port) + ',' +
                      std::to_string(context.baud) + ',' + optionalAddress(result.addressBefore) +
                      ',' + optionalAddress(result.addressAfter);
    for (std::size_t i = 0; i < result.settings.size(); ++i) {
        const SettingRecord& setting = result.settings[i];
        row += ',' + optionalSetting(i, setting.before) + ',' +
               optionalSetting(i, setting.written) + ',' + optionalSetting(i, setting.after);
    }
    return row + ',' + outcomeName(result.outcome) + ',' + csvField(result.reason) + ',' +
           csvField(context.version);
}

} // namespace kv7000
