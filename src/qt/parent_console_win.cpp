#include "qt/parent_console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace kv7000 {
namespace {

// A window program's standard stream is not connected unless its starter handed it a file, a
// pipe or a console.
bool leadsNowhere(FILE* stream) {
    const int descriptor = _fileno(stream);
    return descriptor < 0 || _get_osfhandle(descriptor) < 0;
}

} // namespace

void attachParentConsole() {
    const bool outNowhere = leadsNowhere(stdout);
    const bool errNowhere = leadsNowhere(stderr);
    const bool inNowhere = leadsNowhere(stdin);
    if (!(outNowhere || errNowhere || inNowhere) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (outNowhere) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (errNowhere) {
        std::freopen("CONOUT$", "w", stderr);
    }
    if (inNowhere) {
        std::freopen("CONIN$", "r", stdin);
    }
}

} // namespace kv7000
