/*
 * Carries the reset switch and the first-run facts between a JSON file and the user defaults. A
 * switch set in the file is copied inward first; then the whole file is rebuilt from the defaults.
 * That order matters, because writing first would wipe out a reset the user had just asked for.
 * Keys other than the ones written here do not survive the rebuild.
 */
#include "appshell/SettingsBundle.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Values.h"

const std::string SettingsBundle::kResetSwitchKey = "enabled_preference";

const std::vector<std::string>& SettingsBundle::firstRunInformationKeys() {
    static const std::vector<std::string> keys = {"install_date", "version", "package",
                                                  "package_number", "major_version", "minor_version"};
    return keys;
}

std::string SettingsBundle::settingsFilePath() { return platform::Paths::homeDirectory() + "/Settings.json"; }

namespace {

std::optional<platform::Json> readSettingsFile() {
    const std::string path = SettingsBundle::settingsFilePath();
    auto text = platform::readFile(path);
    if (!text) return std::nullopt;
    auto settings = platform::parseJson(*text);
    // Valid JSON of another kind, such as an array, is refused too, so callers can look up keys at
    // once.
    if (settings && settings->is_object()) return settings;
    // Nobody reads a damaged file back: keep it for the user and start a fresh one.
    ZVLog("[APP_STATE] settings file is not a JSON object; kept aside");
    platform::keepAside(path);
    return std::nullopt;
}

}  // namespace

bool SettingsBundle::applyToDefaults(platform::UserDefaults& defaults) {
    auto settings = readSettingsFile();
    if (!settings) return false;
    const platform::Json* reset = platform::objectForKey(*settings, kResetSwitchKey);
    // A missing switch counts as no request, and a false one leaves a true in the defaults
    // untouched.
    if (!reset || !platform::boolValue(*reset)) return false;
    // Saves only on the change from false to true, so repeated calls cost no further write.
    if (!defaults.boolForKey(kResetSwitchKey)) {
        defaults.setBool(true, kResetSwitchKey);
        defaults.synchronize();
    }
    return true;
}

bool SettingsBundle::writeFromDefaults(const platform::UserDefaults& defaults) {
    platform::Json settings = platform::Json::object();
    settings[kResetSwitchKey] = defaults.boolForKey(kResetSwitchKey);
    for (const auto& key : firstRunInformationKeys())
        if (auto value = defaults.stringForKey(key)) settings[key] = *value;
    std::string error;
    if (platform::writeFileAtomically(settingsFilePath(), platform::toPrettyJsonText(settings) + "\n", &error)) return true;
    ZVLog("[APP_STATE] settings file not written: %s", error.c_str());
    return false;
}

bool SettingsBundle::synchronize(platform::UserDefaults& defaults) {
    applyToDefaults(defaults);
    return writeFromDefaults(defaults);
}
