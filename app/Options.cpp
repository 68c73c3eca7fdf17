/*
 * Turns the command line into an Options value, then lays the chosen settings over those of the
 * main bundle. parseOptions walks the arguments once from left to right and checks restricted
 * values with the small text tests before storing them. The first argument it cannot accept ends
 * the walk with a one-line reason and no options. applyToBundle takes the finished result and
 * writes just the settings that were given, so one left out keeps the build's value. It relies on
 * parsing to have checked the server base and closed it with a slash.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "platform/Bundle.h"
#include "platform/Url.h"

namespace app {

namespace {

// Passes 1 to 18 decimal digits, so a sign, a blank or a decimal point fails. Eighteen nines, the
// largest text that passes, still fits a signed 64-bit integer.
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

// A whole or decimal number of seconds above 0 and at most a day.
std::optional<double> positiveSeconds(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    size_t dots = 0;
    // Letting through just digits and dots keeps out other forms that strtod reads, such as "-5",
    // "1e3", "0x10", "inf" and "nan".
    for (unsigned char c : text) {
        if (c == '.') ++dots;
        else if (!std::isdigit(c)) return std::nullopt;
    }
    // A single dot may stand at either end, as in ".5" or "5."; "1.2.3" and a lone dot are
    // refused.
    if (dots > 1 || text == ".") return std::nullopt;
    const double seconds = std::strtod(text.c_str(), nullptr);
    // Zero gets past the character test, so "0" and "0.0" are refused here. 86400 is accepted,
    // 86401 is not.
    if (seconds <= 0 || seconds > 86400) return std::nullopt;
    return seconds;
}

}  // namespace

// ---- opened links -------------------------------------------------------------------------------

bool isOpenableUrl(const std::string& text) {
    constexpr size_t kLongestUrl = 8 * 1024;
    // isalpha is undefined for a negative char, hence the cast. The size is tested for zero before
    // text[0] is looked at.
    if (text.empty() || text.size() > kLongestUrl || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    const size_t colon = text.find(':');
    // "mailto:" has its colon at 6 and a size of 7, so 6 + 1 >= 7 refuses it for having nothing
    // after the scheme.
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    const bool schemeOk = std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
    // Bytes are compared unsigned, so those from 0x80 up, as in UTF-8 text, pass; as signed chars
    // they would count as below 0x20.
    return schemeOk && std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::string deviceKindName(DeviceKind kind) { return kind == DeviceKind::Phone ? "phone" : "tablet"; }

// An option given twice keeps its last value, while links add up. --help does not end the parsing,
// so a bad argument after it still has the whole line refused.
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
        // Answers false when a value was attached, so "--headless=no" is refused instead of
        // switching the option on.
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
                // Moves the loop's own index on, so the value is not read again as an argument. It
                // is taken as it stands, even with a leading dash: "--search --help" searches for
                // "--help".
                out = arguments[++i];
            }
            // An empty value counts as a missing one, whether it came as "--home=" or as an empty
            // next argument.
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
            // The routes are appended to the base: "…/6.0" is taken as "…/6.0/".
            options.server = ZVEndpoints::withTrailingSlash(v);
        } else if (arg == "--log") {
            if (!value(v)) return refuse("--log needs a file");
            options.logFile = v;
        } else if (arg == "--time-limit") {
            if (!value(v)) return refuse("--time-limit needs a number of seconds");
            const auto seconds = positiveSeconds(v);
            if (!seconds) return refuse("--time-limit must be a number of seconds above 0, not '" + v + "'");
            options.timeLimit = *seconds;
        } else if (arg == "--viewer-mode" || arg == "--no-viewer-mode") {
            if (inlineValue) return refuse(arg + " takes no value");
            options.viewerMode = arg == "--viewer-mode";
        } else if (arg == "--background-fetch") {
            options.backgroundFetch = true;
        } else if (arg == "--step") {
            if (!value(v)) return refuse("--step needs install, refresh or restart");
            if (v != "install" && v != "refresh" && v != "restart")
                return refuse("--step must be install, refresh or restart, not '" + v + "'");
            options.step = v;
        } else if (arg == "--search") {
            if (!value(v)) return refuse("--search needs a text");
            options.search = v;
        } else if (arg == "--open-search-result") {
            if (!value(v)) return refuse("--open-search-result needs an identifier");
            options.openSearchResult = v;
        } else if (arg == "--slideshow") {
            if (!value(v)) return refuse("--slideshow needs home, list or off");
            if (v == "home") options.imageViewer = 0;
            else if (v == "list") options.imageViewer = 1;
            else if (v == "off") options.imageViewer = 2;
            else return refuse("--slideshow must be home, list or off, not '" + v + "'");
        } else if (arg == "--video-splash") {
            if (!flag(options.videoSplash)) return refuse(arg + " takes no value");
        } else if (arg == "--net-id") {
            if (!value(v)) return refuse("--net-id needs a number");
            if (!isNetId(v)) return refuse("--net-id must be a number, not '" + v + "'");
            options.netId = v;
        } else if (arg.rfind("-", 0) != 0) {
            if (!isOpenableUrl(arg)) return refuse("'" + arg + "' is neither an option nor a URL");
            options.urls.push_back(arg);
        } else {
            // Quotes the argument as it was typed, since arg has lost any "=value" part by now. A
            // lone "-" ends up here too.
            return refuse("unknown option '" + arguments[i] + "'");
        }
    }
    // These rules join two options, so they wait until the whole line is read; "--step refresh
    // --headless" is as good as the reverse order.
    if (options.backgroundFetch && !options.headless) return refuse("--background-fetch needs --headless");
    if (options.step && !options.headless) return refuse("--step needs --headless");
    if (options.step && options.backgroundFetch) return refuse("--step and --background-fetch are two runs");
    return ParsedOptions{options, ""};
}

// --server: the content server base in place of the bundle's. When it is the platform's usual
// "<root>/6.0/", the resources and push bases move to the same root.
// They replace the build's settings for this run, so the server counts as the platform's own
// (device information, the sign-in page's device id) as the build's server does.
void applyToBundle(const Options& options) {
    platform::Bundle& bundle = platform::Bundle::main();
    if (options.netId) bundle.setInfoValue(ZVNetId, *options.netId);
    // Tests whether the switch was given, not its value: --no-viewer-mode holds false and must
    // still be written over the bundle's setting.
    if (options.viewerMode) bundle.setInfoValue("viewerMode", *options.viewerMode);
    if (options.imageViewer) bundle.setInfoValue("imageViewControllerType", *options.imageViewer);
    if (options.videoSplash) bundle.setInfoValue("ZVVideoSplash", true);
    if (options.server) {
        const std::string& base = *options.server;
        // Read before the next line replaces the setting, because the host comparison further down
        // needs the build's own server.
        const std::string builtInBase = bundle.infoText("ZVDomainURL");
        bundle.setInfoValue("ZVDomainURL", base);
        const std::string version = "/6.0/";
        // The size test asks for something before the suffix. A base with another ending replaces
        // the content server alone, and the other addresses stay as built.
        if (base.size() > version.size() && base.compare(base.size() - version.size(), version.size(), version) == 0) {
            const std::string root = base.substr(0, base.size() - version.size());
            bundle.setInfoValue("ZVBaseResourceURL", root + "/resources_6.0.x");
            bundle.setInfoValue("ZVBasePNSURL", root + "/pns/");
            bundle.setInfoValue("ZVAPIBaseURL", root + "/v1.0/");
            // The viewer mode's account service and password-reset site answer on the same root.
            bundle.setInfoValue("ZVSignInBaseURL", root + "/");
            bundle.setInfoValue("ZVCMSSiteURL", root + "/");
            // So do the viewer mode's workspace status object and the menu's terms and support pages.
            bundle.setInfoValue("ZVWorkspaceServerURL", root + "/");
            bundle.setInfoValue("ZVTermsSiteURL", root + "/");
            bundle.setInfoValue("ZVSupportSiteURL", root + "/");
            // And the public pages of its articles.
            bundle.setInfoValue("ZVPublicPageSiteURL", root);
            // The social networks' sign-in and logout pages move with it when the build places
            // them on its own server (the sample server stands in for them); a build that names
            // the networks' own hosts keeps them.
            const std::string builtInHost = platform::Url(builtInBase).authority();
            // The test for an empty host keeps an empty setting from matching a built-in base that
            // has no host.
            for (const char* key : {"ZVTwitterOAuthHost", "ZVSocialLogoutHost"})
                if (!builtInHost.empty() && bundle.infoText(key) == builtInHost) bundle.setInfoValue(key, platform::Url(root).authority());
        }
    }
    // Must follow the last setInfoValue, or the build settings would be read without the
    // replacements. It runs even when no option replaced anything.
    ZVBuildSetting::reloadAll();
}

}  // namespace app
