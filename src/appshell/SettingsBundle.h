#pragma once
// The app's page in the system settings: a small JSON file in the home folder,
// <home>/Settings.json, that the user may edit while the app is not looking.
//
//   {
//     "enabled_preference": false,       the reset switch: true asks the next launch or return
//                                        to the foreground to clear all of the app's data
//     "install_date": "12/31/2026",      first-run information, shown for reading
//     "version": "1.0", "package": "...", "package_number": "40374",
//     "major_version": "1.0", "minor_version": "1"
//   }
//
// The switch reaches the app through its user defaults: applyToDefaults() turns the defaults'
// "enabled_preference" on when the file asks for a reset (only the reset itself turns it off
// again). writeFromDefaults() shows the defaults' switch and first-run keys in the file. A file
// that is not a JSON object is kept aside (".corrupt") and written afresh.

#include "platform/UserDefaults.h"

#include <string>
#include <vector>

class SettingsBundle {
public:
    SettingsBundle() = delete;

    static const std::string kResetSwitchKey;  // "enabled_preference"
    // "install_date", "version", "package", "package_number", "major_version", "minor_version"
    static const std::vector<std::string>& firstRunInformationKeys();

    static std::string settingsFilePath();

    // A reset asked for in the file is put into the defaults. Answers whether the file asks.
    static bool applyToDefaults(platform::UserDefaults& defaults);
    // Writes the switch and the first-run keys of the defaults to the file. False when it could
    // not be written (the old file then stays).
    static bool writeFromDefaults(const platform::UserDefaults& defaults);
    // applyToDefaults, then writeFromDefaults.
    static bool synchronize(platform::UserDefaults& defaults);
};
