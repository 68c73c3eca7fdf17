/*
 * Reads the machine's model code from uname and turns it into a marketing name through a fixed
 * table, passing unknown codes through unchanged.
 */
#include "core/UIDevice+UIDevice_Hardware.h"

#include <sys/utsname.h>

#include <array>
#include <string_view>
#include <utility>

namespace UIDevice {

std::string platform() {
    struct utsname name {};
    // A failure gives an empty code, which the table does not hold, so platformString is then
    // empty too.
    if (::uname(&name) != 0) return {};
    return name.machine;
}

std::string platformStringForCode(const std::string& code) {
    // The count must follow the rows. "iPad2,2" gives "ipad2", while "aarch64" is not listed and
    // comes back as it is.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kNames = {{
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,3", "Verizon iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPad1,1", "ipad1"},
        {"iPad2,1", "ipad2"},
        {"iPad2,2", "ipad2"},
        {"iPad2,3", "ipad2"},
        {"iPad3,1", "ipad3"},
        {"iPad3,2", "ipad3"},
        {"iPad3,3", "ipad3"},
        {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    }};
    for (const auto& [known, name] : kNames) {
        if (code == known) return std::string(name);
    }
    return code;
}

std::string platformString() { return platformStringForCode(platform()); }

}  // namespace UIDevice
