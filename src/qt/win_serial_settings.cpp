/*
 * Turns line settings into the numbers the Win32 serial structure takes, and a device name into a
 * path for CreateFile, by plain calculation that keeps no state.
 */
#include "qt/win_serial_settings.h"

namespace kv7000 {

WinLineFormat winLineFormat(const LineSettings& settings) {
    WinLineFormat format;
    format.baudRate = static_cast<std::uint32_t>(settings.baudRate);
    format.byteSize = static_cast<std::uint8_t>(settings.dataBits);
    // A stop bit count other than 2 gives one stop bit.
    format.stopBits =
        settings.stopBits == 2 ? WinLineFormat::TwoStopBits : WinLineFormat::OneStopBit;
    switch (settings.parity) {
    case Parity::Even:
        format.parity = WinLineFormat::EvenParity;
        break;
    case Parity::Odd:
        format.parity = WinLineFormat::OddParity;
        break;
    case Parity::Mark:
        format.parity = WinLineFormat::MarkParity;
        break;
    case Parity::Space:
        format.parity = WinLineFormat::SpaceParity;
        break;
    case Parity::None:
        format.parity = WinLineFormat::NoParity;
        break;
    }
    // Read from the parity just chosen, so it must follow the switch: Even gives true, None gives
    // false.
    format.checkParity = format.parity != WinLineFormat::NoParity;
    return format;
}

std::wstring winDevicePath(std::wstring_view device) {
    // Prefixing a name that already starts with two backslashes would spoil the path.
    if (device.starts_with(L"\\\\")) {
        return std::wstring(device);
    }
    return L"\\\\.\\" + std::wstring(device);
}

} // namespace kv7000
