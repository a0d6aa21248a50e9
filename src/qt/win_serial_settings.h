#pragma once

#include "input/line_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv7000 {

// The line format in the numbers of the Win32 DCB structure, worked out where <windows.h> is not
// needed, so that it is tested on every system.
struct WinLineFormat {
    // <windows.h>: NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3, SPACEPARITY 4.
    enum ParityCode : std::uint8_t {
        NoParity = 0,
        OddParity = 1,
        EvenParity = 2,
        MarkParity = 3,
        SpaceParity = 4
    };
    // <windows.h>: ONESTOPBIT 0, TWOSTOPBITS 2.
    enum StopBitsCode : std::uint8_t { OneStopBit = 0, TwoStopBits = 2 };

    std::uint32_t baudRate = 9600;
    std::uint8_t byteSize = 8;
    ParityCode parity = NoParity;
    StopBitsCode stopBits = OneStopBit;
    // Whether the driver checks parity on what arrives (fParity).
    bool checkParity = false;
    friend bool operator==(const WinLineFormat&, const WinLineFormat&) = default;
};

WinLineFormat winLineFormat(const LineSettings& settings);

// The name CreateFile opens for a device of the port map: "COM12" becomes "\\.\COM12", the only
// form that reaches ports above COM9; a name that already is a device path stays as it is.
std::wstring winDevicePath(std::wstring_view device);

// COMMTIMEOUTS: a read waits for the first byte at most ReadWaitMs and returns with none, and once
// bytes come it returns as soon as the line has been quiet for ReadIntervalMs, a few milliseconds
// after the last byte of a reply. (Wine does not honour the documented "return at the first byte"
// setting, MAXDWORD and MAXDWORD, for overlapped reads, which then never complete; this one works
// the same on both.) A write of the tool's few bytes ends within WriteWaitMs and WriteMsPerByte a
// byte (enough for 1200 baud), so a stuck driver cannot freeze the window.
struct WinCommTimeouts {
    static constexpr std::uint32_t ReadIntervalMs = 5;
    static constexpr std::uint32_t ReadWaitMs = 1000;
    static constexpr std::uint32_t WriteMsPerByte = 10;
    static constexpr std::uint32_t WriteWaitMs = 1000;
};

} // namespace kv7000
