#pragma once

#include "provision/provisioning_run.h"

#include <string>

namespace kv7000 {

// What a record row says beyond the result: when, where and by which tool.
struct RecordContext {
    std::string time; // ISO 8601 local time with milliseconds, as the caller writes it
    std::string port; // COM1 /dev/ttyUSB0
    int baud = 0;
    std::string version;
};

// The first line of a record file.
std::string provisionRecordHeader();

// One sensor and attempt as a CSV row (no line end): time, port, baud, the address before and
// after, each setting as read before, as written and as read back (in the units the operator
// types; empty where the run did not get that far or did not write it), the outcome
// (provisioned, failed), its reason and the tool's version.
std::string provisionRecordRow(const ProvisionResult& result, const RecordContext& context);

} // namespace kv7000
