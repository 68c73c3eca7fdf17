#include "Options.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

bool isNetId(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isServerUrl(const std::string& text) {
    for (const char* scheme : {"http://", "https://"}) {
        std::string prefix(scheme);
        if (text.compare(0, prefix.size(), prefix) == 0) {
            std::string rest = text.substr(prefix.size());
            return !rest.empty() && rest.front() != '/' &&
                   std::none_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
        }
    }
    return false;
}

}  // namespace

std::string deviceKindName(DeviceKind kind) { return kind == DeviceKind::Phone ? "phone" : "tablet"; }

std::string usageText() {
    return "usage: zelvo-reader [options]\n"
           "\n"
           "  --help            show these options and exit\n"
           "  --version         show the program's version and exit\n"
           "  --headless        run without a window: prints the build identity, fetches the app settings\n"
           "                    and the cache status from the server and prints what was stored\n"
           "  --home DIR        keep all state (caches, documents, settings, keychain file) under DIR\n"
           "                    (default: $ZV_HOME, else $XDG_DATA_HOME/zelvo-reader)\n"
           "  --device KIND     tablet (default) or phone: chooses templates, layouts and server URLs\n"
           "  --server URL      content server base, in place of the bundle's (http:// or https://)\n"
           "  --net-id N        network id of the publication, in place of the bundle's\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    auto refuse = [](const std::string& why) { return ParsedOptions{std::nullopt, why}; };
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.erase(eq);
            }
        }
        auto flag = [&](bool& target) -> bool {
            if (inlineValue) return false;
            target = true;
            return true;
        };
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
            } else {
                if (i + 1 >= arguments.size()) return false;
                out = arguments[++i];
            }
            return !out.empty();
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            if (!flag(options.help)) return refuse(arg + " takes no value");
        } else if (arg == "--version") {
            if (!flag(options.version)) return refuse(arg + " takes no value");
        } else if (arg == "--headless") {
            if (!flag(options.headless)) return refuse(arg + " takes no value");
        } else if (arg == "--home") {
            if (!value(v)) return refuse("--home needs a folder");
            options.home = v;
        } else if (arg == "--device") {
            if (!value(v)) return refuse("--device needs tablet or phone");
            if (v == "tablet") options.device = DeviceKind::Tablet;
            else if (v == "phone") options.device = DeviceKind::Phone;
            else return refuse("--device must be tablet or phone, not '" + v + "'");
        } else if (arg == "--server") {
            if (!value(v)) return refuse("--server needs a URL");
            if (!isServerUrl(v)) return refuse("--server needs an http:// or https:// URL, not '" + v + "'");
            options.server = v;
        } else if (arg == "--net-id") {
            if (!value(v)) return refuse("--net-id needs a number");
            if (!isNetId(v)) return refuse("--net-id must be a number, not '" + v + "'");
            options.netId = v;
        } else {
            return refuse("unknown option '" + arguments[i] + "'");
        }
    }
    return ParsedOptions{options, ""};
}

}  // namespace app
