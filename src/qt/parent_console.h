#pragma once

namespace kv7000 {

// On Windows the tool is a window program, which has no console of its own: started from one
// (cmd, PowerShell), it writes a script's output and reads its input there, unless they were
// redirected to a file or a pipe, which stay as they are.
void attachParentConsole();

} // namespace kv7000
