#pragma once

#include "script/operator_script.h"

namespace kv7000 {

class ToolPort;

// Runs the Qt event loop for a script's waits.
class QtScriptHost : public ScriptHost {
public:
    explicit QtScriptHost(const ToolPort& port)
        : m_port(port) {}
    void wait(int milliseconds) override;
    int receiveThreshold() const override;
    bool stopped() const override;

private:
    const ToolPort& m_port;
};

} // namespace kv7000
