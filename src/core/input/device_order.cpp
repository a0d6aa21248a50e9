/*
 * Sorts names with a two-step comparison: one containing ttyUSB or ttyACM goes before one that has
 * neither, and names in the same group are compared in natural order. The list is taken by value,
 * sorted in place and returned. Names that differ only in leading zeros, such as ttyUSB1 and
 * ttyUSB01, compare equal, so std::sort may leave them in either order.
 */
#include "input/device_order.h"

#include <algorithm>
#include <cctype>

namespace kv7000 {
namespace {

bool isUsbAdapter(const std::string& name) {
    return name.find("ttyUSB") != std::string::npos || name.find("ttyACM") != std::string::npos;
}

// Compares digit runs by their value and everything else character by character.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t startA = i;
            const std::size_t startB = j;
            while (i < a.size() && isDigit(a[i])) {
                ++i;
            }
            while (j < b.size() && isDigit(b[j])) {
                ++j;
            }
            auto digitsA = a.substr(startA, i - startA);
            auto digitsB = b.substr(startB, j - startB);
            // A run of zeros only gives npos, so the minimum keeps its last digit: 000 becomes 0,
            // 007 becomes 7.
            digitsA.erase(0, std::min(digitsA.find_first_not_of('0'), digitsA.size() - 1));
            digitsB.erase(0, std::min(digitsB.find_first_not_of('0'), digitsB.size() - 1));
            // Without leading zeros the longer run is the larger number, so nothing is converted
            // and no run can overflow.
            if (digitsA.size() != digitsB.size()) {
                return digitsA.size() < digitsB.size();
            }
            if (digitsA != digitsB) {
                return digitsA < digitsB;
            }
        } else {
            if (a[i] != b[j]) {
                return a[i] < b[j];
            }
            ++i;
            ++j;
        }
    }
    // At least one name is used up here; a name that is the other's beginning sorts first.
    return a.size() - i < b.size() - j;
}

} // namespace

std::vector<std::string> orderSerialDevices(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool usbA = isUsbAdapter(a);
        const bool usbB = isUsbAdapter(b);
        if (usbA != usbB) {
            return usbA;
        }
        return naturalLess(a, b);
    });
    return names;
}

} // namespace kv7000
