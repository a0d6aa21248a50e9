#pragma once

#include "app/command_line.h"
#include "qt/provision_record_file.h"
#include "script/operator_script.h"

#include <memory>
#include <ostream>

namespace kv7000 {

class ExchangeLogFile;
class ToolPort;
class Tool;
class ValueLogFile;

// --apply-profile and --save-profile: the tool without a window on COM1 (or the one port --port
// names) at the form's baud rate (or --baud), then one provisioning run. The profile is read
// before any port is opened. Prints `provision: provisioned address=N` or `provision: failed:
// REASON` (`profile: saved FILE` when saving). Returns the exit code: 0 when provisioned or
// saved, 1 when the sensor refused, did not keep a setting or did not answer, 2 for a file that
// cannot be read or written.
int runProvisionCommand(const ToolOptions& options, ToolPort& port, ExchangeLogFile& log,
                        std::unique_ptr<ValueLogFile> valueLog, ProvisionRecordFile* record,
                        std::ostream& out, std::ostream& err);

// The record of a script's apply lines, rows of the port the tool has open.
class RecordFileSink : public ProvisionRecordSink {
public:
    RecordFileSink(ProvisionRecordFile& file, ToolPort& port, const Tool& tool)
        : m_file(file)
        , m_port(port)
        , m_tool(tool) {}
    bool append(const ProvisionResult& result, std::string& reason) override;

private:
    ProvisionRecordFile& m_file;
    ToolPort& m_port;
    const Tool& m_tool;
};

} // namespace kv7000
