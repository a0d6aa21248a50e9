/*
 * Fixes the CSV text of a provisioning record: the header and one row for each of two outcomes.
 * Header and row are built by separate functions, so a column added to one must be added at the
 * same place in the other; both have 23.
 */
#include "provision/provision_record.h"

#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

const RecordContext Context{"2026-12-16T07:05:31.042+01:00", "COM1 /dev/ttyUSB0", 9600, "1.4.0"};

TEST(ProvisionRecord, HeaderNamesEachSettingBeforeWrittenAndAfter) {
    EXPECT_EQ(provisionRecordHeader(),
              "time,port,baud,address_before,address_after,"
              "range_coefficient_before,range_coefficient_written,range_coefficient_after,"
              "moisture_offset_before,moisture_offset_written,moisture_offset_after,"
              "sleep_time_before,sleep_time_written,sleep_time_after,"
              "wake_time_before,wake_time_written,wake_time_after,"
              "mode_before,mode_written,mode_after,outcome,reason,tool_version");
}

TEST(ProvisionRecord, ProvisionedRowInTheOperatorsUnits) {
    ProvisionResult result;
    result.outcome = ProvisionOutcome::Provisioned;
    result.addressBefore = 1;
    result.addressAfter = 7;
    // Each triple is before, written, after. An empty written value means that the setting was not
    // written and becomes an empty field; raw 20000 is shown as 2.0.
    result.settings = {
        {{20000, 10000, 10000}, {500, {}, 500}, {10, 60, 60}, {10, {}, 10}, {0, {}, 0}}};
    EXPECT_EQ(provisionRecordRow(result, Context),
              "2026-12-16T07:05:31.042+01:00,COM1 /dev/ttyUSB0,9600,1,7,2.0,1.0,1.0,5,,5,10,60,60,"
              "10,,10,0,,0,provisioned,,1.4.0");
}

TEST(ProvisionRecord, FailedRowQuotesItsReasonAndLeavesWhatWasNotReached) {
    ProvisionResult result;
    result.outcome = ProvisionOutcome::Failed;
    // The comma inside the reason would split the column, hence the quotes expected around it.
    result.reason = "休眠时间: 无回复 (超时 262 ms) (已写入: 量程系数, 水分偏移量)";
    result.addressBefore = 3;
    result.settings[0] = {20000, 10000, {}};
    result.settings[1] = {100, 500, {}};
    // Sleep time has only its before value, so 8 empty fields follow the 10: two of its own, three
    // for wake time and three for mode.
    result.settings[2] = {10, {}, {}};
    EXPECT_EQ(provisionRecordRow(result, Context),
              "2026-12-16T07:05:31.042+01:00,COM1 /dev/ttyUSB0,9600,3,,2.0,1.0,,1,5,,10,,,,,,,,,"
              "failed,\"休眠时间: 无回复 (超时 262 ms) (已写入: 量程系数, 水分偏移量)\",1.4.0");
}

} // namespace
} // namespace kv7000::testing
