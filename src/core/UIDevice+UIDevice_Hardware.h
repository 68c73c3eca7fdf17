#pragma once
// The device's model: its code and the marketing name pages receive as the device type.

#include <string>

namespace UIDevice {

// The machine's model code ("hw.machine"; on this system the machine hardware name of uname,
// e.g. "x86_64").
std::string platform();
// The marketing name of a known model code, else the code itself.
std::string platformString();
// The same table applied to a given code.
std::string platformStringForCode(const std::string& code);

}  // namespace UIDevice
